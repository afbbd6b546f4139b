#include "memo_versions.h"

#include "cp932_codec.h"
#include "desktop_trash.h"
#include "record_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <limits>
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

// Consumes "-N", N a number from 2 on, if it is there: the names unusedSiblingName gives.
bool takeNumber(QStringView &rest)
{
    QStringView tail = rest;
    if (!take(tail, u"-"))
        return true;
    qsizetype digits = 0;
    while (digits < tail.size() && tail[digits] >= u'0' && tail[digits] <= u'9')
        ++digits;
    if (digits == 0 || tail[0] == u'0' || !takeDigits(tail, digits))
        return false;
    rest = tail;
    return true;
}

bool takeIsoDate(QStringView &rest)
{
    return takeDigits(rest, 4) && take(rest, u"-") && takeDigits(rest, 2) && take(rest, u"-") &&
           takeDigits(rest, 2);
}

// Consumes one copy mark a sync engine puts between a file's stem and its extension, and
// tells whose it is.
std::optional<VersionKind> takeEngineMark(QStringView &rest)
{
    // Syncthing: ".sync-conflict-YYYYMMDD-HHMMSS-DEVICE", the short device ID being upper-case
    // letters and digits.
    if (QStringView tail = rest; take(tail, u".sync-conflict-") && takeDigits(tail, 8) &&
                                 take(tail, u"-") && takeDigits(tail, 6) && take(tail, u"-")) {
        qsizetype device = 0;
        while (device < tail.size() && ((tail[device] >= u'A' && tail[device] <= u'Z') ||
                                        (tail[device] >= u'0' && tail[device] <= u'9')))
            ++device;
        if (device > 0) {
            rest = tail.sliced(device);
            return VersionKind::Syncthing;
        }
    }
    // Nextcloud: " (conflicted copy YYYY-MM-DD HHMMSS)".
    if (QStringView tail = rest; take(tail, u" (conflicted copy ") && takeIsoDate(tail) &&
                                 take(tail, u" ") && takeDigits(tail, 6) && take(tail, u")")) {
        rest = tail;
        return VersionKind::Nextcloud;
    }
    if (QStringView tail = rest; take(tail, u" (")) {
        // Dropbox's numbered copies: " (N)".
        qsizetype digits = 0;
        while (digits < tail.size() && tail[digits] >= u'0' && tail[digits] <= u'9')
            ++digits;
        if (digits > 0 && tail[0] != u'0' && digits < tail.size() && tail[digits] == u')') {
            rest = tail.sliced(digits + 1);
            return VersionKind::Numbered;
        }
        // Dropbox's conflicted copies put who made the copy (a person's or a machine's name)
        // before the words: " (WHO's conflicted copy YYYY-MM-DD)".
        const QStringView words = u" conflicted copy ";
        const qsizetype at = tail.indexOf(words);
        if (at > 0) {
            tail = tail.sliced(at + words.size());
            if (takeIsoDate(tail) && take(tail, u")")) {
                rest = tail;
                return VersionKind::Dropbox;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<VersionName> parseVersionName(QStringView memoFileName, QStringView candidate)
{
    const qsizetype dot = memoFileName.lastIndexOf(u'.');
    const QStringView stem = dot > 0 ? memoFileName.first(dot) : memoFileName;
    const QStringView memoExtension = dot > 0 ? memoFileName.sliced(dot) : QStringView();
    if (!candidate.startsWith(stem))
        return std::nullopt;
    QStringView rest = candidate.sliced(stem.size());

    // This program's own kept files first, then any number of engines' copies of them or of
    // the memo itself, each engine copying the name before it.
    std::optional<VersionKind> own;
    QStringView extension = memoExtension;
    if (take(rest, u".conflict") && takeNumber(rest)) {
        own = VersionKind::ConflictCopy;
    } else if (rest = candidate.sliced(stem.size());
               take(rest, u".recovered") && takeNumber(rest)) {
        own = VersionKind::Recovered;
        extension = u".txt";
    } else if (rest = candidate.sliced(stem.size());
               take(rest, u".journal") && takeNumber(rest)) {
        own = VersionKind::Journal;
        extension = u".txt";
    } else {
        rest = candidate.sliced(stem.size());
    }
    std::optional<VersionKind> copiedBy;
    while (rest != extension) {
        const std::optional<VersionKind> engine = takeEngineMark(rest);
        if (!engine)
            return std::nullopt;
        copiedBy = engine;
    }
    if (own)
        return VersionName{*own, copiedBy};
    if (copiedBy)
        return VersionName{*copiedBy, std::nullopt};
    return std::nullopt; // the memo itself
}

std::optional<VersionKind> versionKindOf(QStringView memoFileName, QStringView candidate)
{
    const std::optional<VersionName> name = parseVersionName(memoFileName, candidate);
    return name ? std::optional<VersionKind>(name->kind) : std::nullopt;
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
        const std::optional<VersionName> kind = parseVersionName(name, candidate);
        if (!kind || onlyJournal != (kind->kind == VersionKind::Journal))
            continue;
        struct stat st;
        // A directory or FIFO by such a name is nobody's version.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString path = directory == QStringLiteral(".") ? candidate
                                                              : QDir(directory).filePath(candidate);
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        versions.append({path, kind->kind, modified, kind->copiedBy});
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
    // A recovery file or a journal holds what was typed, whatever its size: the size limit is
    // for files this program did not write.
    const bool typedText =
        version.kind == VersionKind::Recovered || version.kind == VersionKind::Journal;
    const FileContents read = readStoredFile(
        version.fileName, typedText ? std::numeric_limits<qint64>::max() - 1 : MaxStoredFileSize);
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

FileStatus moveVersionToTrash(const MemoVersion &version, const QDateTime &deletedAt,
                              const QString &homeTrash)
{
    return moveToDesktopTrash(version.fileName, homeTrash, deletedAt);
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
