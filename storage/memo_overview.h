#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace mbp {

// The first line of every day memo of month m of year y that holds text, by day: what the
// calendar shows of a day's memo without opening it.
//
// One listing of the working directory finds the month's memo files; anything by such a name
// that is not a regular file (a directory, a FIFO) is left unopened. Of each file only the
// first few hundred bytes are read, so a big memo costs no more than a small one. The line is
// the first one that holds more than blanks, trimmed; a line longer than what was read comes
// back cut, never ending in half a character. Memos that are empty or only blank are left out.
// folder: the absolute path of the memos' folder; empty: the working directory.
QMap<int, QString> memoFirstLines(int y, int m, const QString &folder = {});

// How many other versions (conflict copies, recovery files, the sync engines' copies; see
// memo_versions.h) lie next to each day's memo of month m of year y, by day; days without any
// are left out.
QMap<int, int> memoVersionCounts(int y, int m, const QString &folder = {});

// A memo of the same month and day in another year.
struct OtherYearMemo {
    int year;
    QString firstLine; // as memoFirstLines gives it
    friend bool operator==(const OtherYearMemo &, const OtherYearMemo &) = default;
};

// The memos of month m, day d of every year but y that hold text, the newest year first:
// "this day in other years". One listing of the folder finds them by name; of each only the
// first line is read, as memoFirstLines reads it.
QList<OtherYearMemo> sameDayInOtherYears(int y, int m, int d, const QString &folder = {});

// memoFirstLines for a window that asks on every draw. Listing a directory with a year of memos
// and reading a month of them takes as long as drawing the month itself, so it keeps what it
// found until the kernel reports a change in the working directory (inotify): a file created,
// written, renamed or removed there, or another working directory. Such a change is seen by the
// next call, however soon it comes. The kernel reports what is done on this machine only: on a
// network file system, what other machines change shows once something changes here. Without
// inotify it lists and reads on every call.
class MemoOverview {
public:
    MemoOverview();
    ~MemoOverview();
    MemoOverview(const MemoOverview &) = delete;
    MemoOverview &operator=(const MemoOverview &) = delete;

    QMap<int, QString> firstLines(int y, int m);
    // memoVersionCounts, kept on the same terms.
    QMap<int, int> versionCounts(int y, int m);
    // Becomes readable when the kernel reports a change in the working directory, so that a
    // window can draw again when a memo arrives; -1 without inotify.
    int changeDescriptor() const { return m_inotify; }

    // The absolute path of the memos' folder, taken when the program started, so that a folder
    // removed and made again at that path is used again; unset: the working directory.
    void setFolder(const QString &folder)
    {
        m_folder = folder;
        m_watchedInode = 0; // look afresh
    }

private:
    bool unchangedSinceLastCall();
    bool refreshListing();
    void forget();

    QString m_folder;
    int m_inotify = -1;
    int m_watch = -1;
    dev_t m_watchedDevice = 0;
    ino_t m_watchedInode = 0;
    std::optional<QList<QByteArray>> m_files; // the regular files of the last listing
    QHash<int, QMap<int, QString>> m_months;  // what was found, by y * 12 + m - 1
    QHash<int, QMap<int, int>> m_versionMonths; // the same for the versions
};

} // namespace mbp
