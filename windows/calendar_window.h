#pragma once

#include "almanac.h"
#include "clock.h"
#include "day_turn.h"
#include "japanese_era.h"
#include "memo_overview.h"
#include "navigation_input.h"
#include "save_question.h"
#include "timer_source.h"
#include "window_position_file.h"

#include <QDate>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace mbp {

class DayCellWidget;
class MemoWindows;

// The calendar window. The displayed year and month live only in the title and in the hidden
// label Label2; the buttons read them back from there.
class Main : public QWidget {
    Q_OBJECT
public:
    // Layout unit: 1/1440 inch, 15 to the pixel at 96 dpi.
    static constexpr int UnitsPerPixel = 15;

    // The calendar of folder, which outlives it and the memo windows it opens. These ask the
    // user through ask when a memo cannot be saved.
    Main(Clock today, MemoFolder &folder, SaveAsker ask = askWithMessageBox,
         QWidget *parent = nullptr);

    // Start-up, before the window is shown. From here on the window keeps an eye on the clock
    // (DayTurnWatch), and draws today's month once the day has moved since the last draw.
    void Form_Load();
    // Form_Load in two halves, for a program that maps the window as soon as it can: the first,
    // before the window is shown, draws the month with its memos' marks, found by their names;
    // the second, once the window is mapped and before it is painted, adds the versions' corner
    // marks (which take a listing of the folder) and follows the folder's changes.
    void loadBeforeShow();
    void loadWhenExposed();

    // Draws month m of year y into the day cells.
    void calender(int y, int m);

    // Saves what closing would save, without asking anything, for a program that is being
    // ended: the open memos (what cannot be stored as it is goes to their journals) and the
    // window position. Returns a line for the user about each memo that went elsewhere.
    QStringList saveForShutdown();

    // Where the program keeps its state: the memos' journals lie there (memo_journal.h), and
    // count as versions of their memos from now on. Set after the stored folder.
    void setStateFolder(const QString &stateFolder);
    // The timers the memo windows opened from now on wait on; nullptr: the event loop's.
    void setMemoTimers(TimerSource *timers);
    // Comes to the front, as a second start in the same directory asks.
    void bringToFront();
    // Opens the memo of a day, as double-clicking its cell does, whatever month is shown.
    void openMemo(QDate day);
    // "2026年12月（令和8年）": the shown month with its era, for the header's tooltip and for
    // screen readers. Worked out only when asked: ICU's calendar costs megabytes and
    // milliseconds that the start-up has no room for.
    QString shownMonthWithEra();

Q_SIGNALS:
    // The clock has reached another day since the last draw.
    void dayTurned(QDate today);

public Q_SLOTS:
    void Command1_Click(); // previous month
    void Command2_Click(); // next month
    void Command3_Click(); // previous year
    void Command4_Click(); // next year
    void Command5_Click(); // current month
    void Command6_Click(); // to-do memo
    void Text_dblclick(int n);

protected:
    // The weekday header lets the mouse through to the day cells it overlaps; its tooltip,
    // the month with its era, shows over it all the same.
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // PageUp and PageDown go a month back and on, with Shift a year; Home returns to the
    // current month (moveForKey). The window takes no focus for this: it gets the keys when it
    // is active.
    void keyPressEvent(QKeyEvent *event) override;
    // Over the day cells the wheel goes a month on (down) or back (up) per notch.
    void wheelEvent(QWheelEvent *event) override;

private:
    void Form_Unload();
    void step(int years, int months);
    void showMonth(int y, int m);
    void placeWindow();
    void checkToday();
    void redraw();
    void followFolderChanges();

    Clock m_today;
    MemoFolder &m_folder;
    SaveAsker m_ask;
    WindowPositionFile m_positionFile;
    MemoOverview m_memos;
    JapaneseEra m_eras;
    Almanac m_almanac; // of the shown month, for the day cells' tooltips, when asked
    QDate m_drawnOn; // the clock's day at the last draw
    bool m_versionsShown = false; // false until the start-up's second half
    WheelNotches m_wheel;
    DayTurnWatch *m_dayTurn;
    MemoWindows *m_memoWindows;
    QLabel *m_label1;
    QLabel *m_label2;
    std::array<DayCellWidget *, 42> m_cells{};
};

} // namespace mbp
