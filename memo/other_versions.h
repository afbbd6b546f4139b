#pragma once

#include "memo_file.h"
#include "memo_journal.h"
#include "memo_versions.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

namespace mbp {

// The other versions of the memo that is open: what lies next to its file (conflict copies,
// recovery files, the sync engines' copies) and its journals that hold what was typed and not
// stored. The memo window's count and the viewer's list both show this one list.
//
// The journal the open memo is writing now is not among them: it holds what the window shows,
// so it is no other version. Once that typing has ended unstored (a quit, a crash), the next
// opening of the memo sets it aside, and from then on it is a version like the others.
class OtherVersions : public QObject {
    Q_OBJECT
public:
    explicit OtherVersions(QObject *parent = nullptr);

    // Follows the versions of file (nothing: no memo shown), its journals in journal's folder.
    void follow(const MemoFile *file, const MemoJournal &journal);
    // The journal file that holds the typing of the memo now open, left out while it does;
    // empty: there is none.
    void setLiveJournal(const QString &fileName);
    // Looks again, as when a file arrived in the folder; changed() when the list is not the same.
    void refresh();

    // The newest first.
    const QList<MemoVersion> &list() const { return m_list; }
    int count() const { return int(m_list.size()); }

    // The text of the version at row; Missing past the list's end.
    VersionText read(int row) const;
    // The text the version at row and the memo both grew from, where the memo file knows it.
    std::optional<QString> commonBase(int row) const;
    // Moves the version at row to the trash in homeTrash (see moveVersionToTrash), and looks
    // again: the list no longer has it, also when it was gone already (Missing).
    FileStatus moveToTrash(int row, const QDateTime &deletedAt, const QString &homeTrash);

Q_SIGNALS:
    void changed();

private:
    const MemoFile *m_file = nullptr;
    QString m_journalFolder;
    QString m_liveJournal;
    QList<MemoVersion> m_list;
};

} // namespace mbp
