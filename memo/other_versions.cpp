/*
 * Keeps the list of the open memo's other versions current and signals only when it really
 * differs. follow and setLiveJournal change what is looked at and then call refresh, which scans
 * with findVersions, drops the live journal and compares the result entry by entry with the last
 * list. The row-based calls read, find a common base or trash from that same list, and trashing
 * looks again so the row is gone.
 */
#include "other_versions.h"

namespace mbp {

namespace {

// The same only with equal length and, pair by pair in the same order, equal file name, kind,
// modification time and copiedBy; a reordering counts as a change.
bool sameVersions(const QList<MemoVersion> &a, const QList<MemoVersion> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const MemoVersion &x, const MemoVersion &y) {
                          return x.fileName == y.fileName && x.kind == y.kind &&
                                 x.modified == y.modified && x.copiedBy == y.copiedBy;
                      });
}

} // namespace

OtherVersions::OtherVersions(QObject *parent) : QObject(parent) {}

void OtherVersions::follow(const MemoFile *file, const MemoJournal &journal)
{
    m_file = file;
    m_journalFolder = journal.folder();
    // The live journal belonged to the memo followed before; a new file has none until
    // setLiveJournal names one.
    m_liveJournal.clear();
    refresh();
}

void OtherVersions::setLiveJournal(const QString &fileName)
{
    // Naming the same journal again spares a scan.
    if (m_liveJournal == fileName)
        return;
    m_liveJournal = fileName;
    refresh();
}

void OtherVersions::refresh()
{
    QList<MemoVersion> found;
    if (m_file) {
        found = findVersions(m_file->path(), m_journalFolder);
        found.removeIf([this](const MemoVersion &v) {
            // An empty live journal removes nothing, not even an entry whose file name is empty.
            return !m_liveJournal.isEmpty() && v.fileName == m_liveJournal;
        });
    }
    // Unchanged, the viewer keeps the version it shows: typing saves every few seconds.
    if (sameVersions(found, m_list))
        return;
    m_list = std::move(found);
    Q_EMIT changed();
}

VersionText OtherVersions::read(int row) const
{
    // A row outside the list reads as Missing instead of indexing past its end.
    if (row < 0 || row >= m_list.size())
        return {FileStatus{FileError::Missing, {}}, {}, true};
    return readVersion(m_list.at(row));
}

std::optional<QString> OtherVersions::commonBase(int row) const
{
    if (!m_file || row < 0 || row >= m_list.size())
        return std::nullopt;
    return m_file->commonBaseOf(m_list.at(row).fileName);
}

FileStatus OtherVersions::moveToTrash(int row, const QDateTime &deletedAt, const QString &homeTrash)
{
    if (row < 0 || row >= m_list.size())
        return FileStatus{FileError::Missing, {}};
    const FileStatus moved = moveVersionToTrash(m_list.at(row), deletedAt, homeTrash);
    // The list is scanned again whatever moved says.
    refresh();
    return moved;
}

} // namespace mbp
