#pragma once

#include "daily_memo_file.h"
#include "memo_folder.h"
#include "memo_journal.h"
#include "open_memo.h"
#include "todo_file.h"

#include "fake_timers.h"
#include "file_bytes.h"
#include "injected_faults.h"
#include "scratch_folder.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <optional>
#include <sys/stat.h>

// What the tests of the open memo start from: a memos folder and a state folder in a scratch
// folder, the loosest umask there is, and an open memo on a clock of the test's own.
namespace open_memo {

inline const QString July12 = QStringLiteral(" 2005年 7月 12日の予定.dat");

inline mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// How the memo file comes to refuse what is typed.
enum class Trouble { None, ChangedElsewhere, Emoji, FolderGone, WriteFails };

} // namespace open_memo

class OpenMemoSession {
protected:
    void beginSession()
    {
        scratch.emplace();
        QVERIFY(scratch->isReady());
        QVERIFY(QDir().mkdir(QStringLiteral("memos")));
        memos = scratch->filePath(QStringLiteral("memos"));
        memoFolder.emplace(memos);
        state = scratch->filePath(QStringLiteral("state/mossbirchpad"));
        journal = mbp::MemoJournal(state, memos);
        shown.clear();
        // Private whatever the umask: the loosest there is.
        umaskBefore = ::umask(0);
        timers = std::make_unique<FakeTimers>();
        memo = std::make_unique<mbp::OpenMemo>(*timers, journal, [this] { return shown; });
    }
    void endSession()
    {
        memo.reset();
        timers.reset();
        day.reset();
        todo.reset();
        ::umask(umaskBefore);
        scratch.reset();
    }
    // 12 July 2005 in the memos folder.
    void openDay()
    {
        day.emplace(2005, 7, 12, *memoFolder);
        shown = day->load();
        memo->open(&*day, [this](const QString &text, const mbp::SaveConsent &consent) {
            return day->save(text, consent);
        });
    }
    void type(const QString &keys)
    {
        shown += keys;
        memo->edited();
    }
    void bringAbout(open_memo::Trouble trouble)
    {
        switch (trouble) {
        case open_memo::Trouble::None:
        case open_memo::Trouble::Emoji:
            break;
        case open_memo::Trouble::ChangedElsewhere:
            writeBytes(memoPath(), "\"theirs\"\r\n");
            break;
        case open_memo::Trouble::FolderGone:
            QVERIFY(QDir().rename(memos, scratch->filePath(QStringLiteral("moved"))));
            break;
        case open_memo::Trouble::WriteFails:
            failNextSync = true;
            break;
        }
    }

    QString memoPath() const { return memos + u'/' + open_memo::July12; }
    QString journalPath() const { return journal.pathFor(memoPath()); }

    std::optional<ScratchFolder> scratch;
    QString memos;
    std::optional<mbp::MemoFolder> memoFolder;
    QString state;
    mbp::MemoJournal journal;
    std::unique_ptr<FakeTimers> timers; // made afresh for each test, with the memo
    QString shown;                      // what the window would show
    std::optional<mbp::DailyMemoFile> day;
    std::optional<mbp::TodoFile> todo;
    std::unique_ptr<mbp::OpenMemo> memo;
    mode_t umaskBefore = 0;

};
