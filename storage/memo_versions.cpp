#include "memo_versions.h"

#include "memo_folder.h"

#include "cp932_codec.h"
#include "desktop_trash.h"
#include "memo_file.h"
#include "record_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

#include <dirent.h>
#include <sys/stat.h>

namespace mbp {

namespace {

// The versions of the memo file called name that lie in directory; onlyJournal: the journal
// folder, where nothing else counts.
void addVersions(QList<MemoVersion> &versions, const QString &directory, const QString &name,
                 bool onlyJournal)
{
    listFolder(directory, [&](const FolderEntry &entry) {
        const QString candidate = QFile::decodeName(entry.name().toByteArray());
        const std::optional<VersionName> kind = parseVersionName(name, candidate);
        if (!kind || onlyJournal != (kind->kind == VersionKind::Journal))
            return;
        // A directory or FIFO by such a name is nobody's version.
        const std::optional<struct stat> st = entry.status();
        if (!st || !S_ISREG(st->st_mode))
            return;
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            qint64(st->st_mtim.tv_sec) * 1000 + st->st_mtim.tv_nsec / 1000000);
        // A memo given by its name alone has its versions named alike.
        const QString path =
            directory == u"."_qs ? candidate : QDir(directory).filePath(candidate);
        versions.append({path, kind->kind, modified, kind->copiedBy});
    });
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
    result.text = MemoFile::fromStored(result.text);
    return result;
}

FileStatus moveVersionToTrash(const MemoVersion &version, const QDateTime &deletedAt,
                              const QString &homeTrash)
{
    return moveToDesktopTrash(version.fileName, homeTrash, deletedAt);
}

} // namespace mbp
