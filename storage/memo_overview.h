#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include "memo_folder.h"

#include <optional>

namespace mbp {

// The first line of memo that holds more than blanks, trimmed; empty when there is none. A
// memo cut short (cutShort) may end in a character whose second byte was not read: its last
// line loses it.
QString firstLineOf(const QString &memo, bool cutShort = false);

// The first line of every day memo of month m of year y that holds text, by day: what the
// calendar shows of a day's memo without opening it.
//
// The month's memo files are looked up by their names, at most 31 of them, so a folder that
// holds years of memos costs no more than one that holds this month's; anything by such a name
// that is not a regular file (a directory, a FIFO) is left unopened. Of each file only the
// first few hundred bytes are read, so a big memo costs no more than a small one. The line is
// the first one that holds more than blanks, trimmed; a line longer than what was read comes
// back cut, never ending in half a character. Memos that are empty or only blank are left out.
QMap<int, QString> memoFirstLines(int y, int m, const MemoFolder &folder);

// How many other versions (conflict copies, recovery files, the sync engines' copies; see
// memo_versions.h) lie next to each day's memo of month m of year y, by day; days without any
// are left out. Their names cannot be guessed, so this takes one listing of the folder.
QMap<int, int> memoVersionCounts(int y, int m, const MemoFolder &folder);

// A memo of the same month and day in another year.
struct OtherYearMemo {
    int year;
    QString firstLine; // as memoFirstLines gives it
    friend bool operator==(const OtherYearMemo &, const OtherYearMemo &) = default;
};

// The memos of month m, day d of every year but y that hold text, the newest year first:
// "this day in other years". One listing of the folder finds them by name; of each only the
// first line is read, as memoFirstLines reads it.
QList<OtherYearMemo> sameDayInOtherYears(int y, int m, int d, const MemoFolder &folder);

// memoFirstLines and memoVersionCounts for a window that asks on every draw. It keeps what it
// found until the folder reports a change (MemoFolder::changeCount), which the next call sees
// however soon it comes; without a watch on the folder it looks again on every call.
//
// What it keeps does not grow with the folder: the first lines of the last few months asked
// for, and the versions of every memo from one listing (versions are few; the memos themselves
// are not kept).
class MemoOverview {
public:
    explicit MemoOverview(MemoFolder &folder);
    MemoOverview(const MemoOverview &) = delete;
    MemoOverview &operator=(const MemoOverview &) = delete;

    // The versions found in one listing: by y * 12 + m - 1, then by day, how many.
    using VersionIndex = QHash<int, QMap<int, int>>;

    QMap<int, QString> firstLines(int y, int m);
    // memoVersionCounts, kept on the same terms.
    QMap<int, int> versionCounts(int y, int m);
    // Where the memos' journals lie (memo_journal.h): each counts as a version of its memo.
    void setJournalFolder(const QString &folder) { m_journalFolder = folder; }

private:
    bool refresh();

    MemoFolder &m_folder;
    QString m_journalFolder;
    quint64 m_seenChanges = 0;
    QHash<int, QMap<int, QString>> m_months; // first lines found, by y * 12 + m - 1
    std::optional<VersionIndex> m_versions;  // the versions of the last listing
};

} // namespace mbp
