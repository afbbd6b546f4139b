#include "memo_versions.h"

#include "cp932_codec.h"
#include "record_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace mbp {

namespace {

// Consumes count ASCII digits from the front of rest.
bool takeDigits(QStringView &rest, qsizetype count)
{
    if (rest.size() < count)
        return false;
    for (qsizetype i = 0; i < count; ++i)
        if (rest[i] < u'0' || rest[i] > u'9')
            return false;
    rest = rest.sliced(count);
    return true;
}

bool take(QStringView &rest, QStringView literal)
{
    if (!rest.startsWith(literal))
        return false;
    rest = rest.sliced(literal.size());
    return true;
}

// "" or "-N" with N a number from 2 on, then extension and the end: the names
// unusedSiblingName gives.
bool isNumberedTail(QStringView rest, QStringView extension)
{
    if (take(rest, u"-")) {
        qsizetype digits = 0;
        while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
            ++digits;
        if (digits == 0 || rest[0] == u'0' || !takeDigits(rest, digits))
            return false;
    }
    return rest == extension;
}

// "YYYYMMDD-HHMMSS-DEVICE" and extension: the short form of a device ID is upper-case letters
// and digits.
bool isSyncthingTail(QStringView rest, QStringView extension)
{
    if (!takeDigits(rest, 8) || !take(rest, u"-") || !takeDigits(rest, 6) || !take(rest, u"-"))
        return false;
    if (!rest.endsWith(extension))
        return false;
    const QStringView device = rest.first(rest.size() - extension.size());
    return !device.isEmpty() && std::all_of(device.begin(), device.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

bool takeIsoDate(QStringView &rest)
{
    return takeDigits(rest, 4) && take(rest, u"-") && takeDigits(rest, 2) && take(rest, u"-") &&
           takeDigits(rest, 2);
}

FileStatus noTrash()
{
    return {FileError::Other, QStringLiteral("no trash can take the file")};
}

} // namespace

std::optional<VersionKind> versionKindOf(QStringView memoFileName, QStringView candidate)
{
    const qsizetype dot = memoFileName.lastIndexOf(u'.');
    const QStringView stem = dot > 0 ? memoFileName.first(dot) : memoFileName;
    const QStringView extension = dot > 0 ? memoFileName.sliced(dot) : QStringView();
    if (!candidate.startsWith(stem))
        return std::nullopt;
    QStringView rest = candidate.sliced(stem.size());

    if (QStringView tail = rest; take(tail, u".conflict") && isNumberedTail(tail, extension))
        return VersionKind::ConflictCopy;
    if (QStringView tail = rest; take(tail, u".recovered") && isNumberedTail(tail, u".txt"))
        return VersionKind::Recovered;
    if (QStringView tail = rest; take(tail, u".journal") && isNumberedTail(tail, u".txt"))
        return VersionKind::Journal;
    if (QStringView tail = rest; take(tail, u".sync-conflict-") && isSyncthingTail(tail, extension))
        return VersionKind::Syncthing;
    if (QStringView tail = rest; take(tail, u" (conflicted copy ") && takeIsoDate(tail) &&
                                 take(tail, u" ") && takeDigits(tail, 6) && take(tail, u")") &&
                                 tail == extension)
        return VersionKind::Nextcloud;
    // Dropbox puts who made the copy (a person's or a machine's name) before the words.
    if (QStringView tail = rest; take(tail, u" (")) {
        const QStringView words = u" conflicted copy ";
        const qsizetype at = tail.indexOf(words);
        if (at > 0) {
            tail = tail.sliced(at + words.size());
            if (takeIsoDate(tail) && take(tail, u")") && tail == extension)
                return VersionKind::Dropbox;
        }
    }
    return std::nullopt;
}

namespace {

// The versions of the memo file called name that lie in directory; onlyJournal: the journal
// folder, where nothing else counts.
void addVersions(QList<MemoVersion> &versions, const QString &directory, const QString &name,
                 bool onlyJournal)
{
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QString candidate = QFile::decodeName(entry->d_name);
        const std::optional<VersionKind> kind = versionKindOf(name, candidate);
        if (!kind || onlyJournal != (*kind == VersionKind::Journal))
            continue;
        struct stat st;
        // A directory or FIFO by such a name is nobody's version.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString path = directory == QStringLiteral(".") ? candidate
                                                              : QDir(directory).filePath(candidate);
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        versions.append({path, *kind, modified});
    }
    ::closedir(dir);
}

} // namespace

QList<MemoVersion> findVersions(const QString &memoFileName, const QString &journalFolder)
{
    const QFileInfo memo(memoFileName);
    QList<MemoVersion> versions;
    addVersions(versions, memo.path(), memo.fileName(), false);
    if (!journalFolder.isEmpty())
        addVersions(versions, journalFolder, memo.fileName(), true);
    std::sort(versions.begin(), versions.end(), [](const MemoVersion &a, const MemoVersion &b) {
        return a.modified != b.modified ? a.modified > b.modified : a.fileName < b.fileName;
    });
    return versions;
}

VersionText readVersion(const MemoVersion &version)
{
    VersionText result;
    const FileContents read = readStoredFile(version.fileName);
    result.status = read.status;
    if (!read.status.ok())
        return result;
    if (version.kind == VersionKind::Recovered || version.kind == VersionKind::Journal) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        result.text = utf8(read.bytes);
        result.clean = !utf8.hasError();
    } else {
        // A day's memo holds the memo; the to-do file the day of its last closing first.
        RecordValue first;
        RecordValue second;
        const ReadResult record = RecordFile::readRecordFrom(read.bytes, {&first, &second});
        const QString *memo = std::get_if<QString>(&first);
        if (std::holds_alternative<QDate>(first) && std::holds_alternative<QString>(second))
            memo = std::get_if<QString>(&second);
        if (memo) {
            result.text = *memo;
            result.clean = record.decodedCleanly;
        } else {
            // Not a record line this program wrote: show all of it rather than nothing.
            const cp932::Decoded decoded = cp932::decode(read.bytes);
            result.text = decoded.text;
            result.clean = decoded.clean;
        }
    }
    result.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

FileStatus moveVersionToTrash(const MemoVersion &version)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(version.fileName);
    if (::lstat(path.constData(), &st) != 0)
        return {FileError::Missing, QString()};
    if (!S_ISREG(st.st_mode))
        return {FileError::NotRegularFile, QString()};
    QFile file(version.fileName);
    if (!file.moveToTrash())
        return file.errorString().isEmpty() ? noTrash() : FileStatus{FileError::Other, file.errorString()};
    return {};
}

bool waitForReplacementBySyncEngine(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray temporary =
        QFile::encodeName(info.dir().filePath(QStringLiteral(".syncthing.%1.tmp").arg(info.fileName())));
    auto exists = [](const QByteArray &path) {
        struct stat st;
        return ::lstat(path.constData(), &st) == 0;
    };
    // The engine sets the temporary's times just before the rename, so a replacement under
    // way has a temporary changed a moment ago. One left by an interrupted transfer (the
    // engine keeps those for a day) is older, and nothing is waited for.
    auto changedJustNow = [](const QByteArray &path) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return false;
        timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec - st.st_ctim.tv_sec < 2;
    };
    if (exists(name) || !changedJustNow(temporary))
        return exists(name);
    // Syncthing renames its temporary over the name right after removing it; a second is far
    // more than that takes even on a busy machine, and short enough not to hang a window.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!exists(name) && exists(temporary) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return exists(name);
}

} // namespace mbp
