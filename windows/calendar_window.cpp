#include "calendar_window.h"

#include "calendar_accessible.h"
#include "day_cell_widget.h"
#include "memo_windows.h"
#include "day_texts.h"
#include "displayed_month.h"
#include "fonts.h"
#include "month_grid.h"
#include "month_navigation.h"
#include "screen_fit.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QWheelEvent>

#include <chrono>

namespace mbp {

namespace {

constexpr int px(int units)
{
    return units / Main::UnitsPerPixel;
}

QRect unitRect(int x, int y, int w, int h)
{
    return QRect(px(x), px(y), px(w), px(h));
}

QColor toColour(CellColour colour)
{
    return QColor::fromRgb(rgbOf(colour));
}

} // namespace

Main::Main(Clock today, MemoFolder &folder, SaveAsker ask, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_today(std::move(today)), m_folder(folder), m_ask(std::move(ask)), m_positionFile(folder),
      m_memos(folder),
      m_dayTurn(new DayTurnWatch([] { return QDateTime::currentDateTime(); }, this)),
      m_memoWindows(new MemoWindows(m_today, folder, m_ask, this))
{
    // A tool window (small title bar, close button only), but one that still counts as a main
    // window: Qt leaves tool windows out when it looks for the last window, and closing the
    // calendar would otherwise leave the program running with nothing on screen.
    setAttribute(Qt::WA_QuitOnClose, true);
    installCalendarAccessibility();
    setObjectName(QStringLiteral("Main"));
    setFixedSize(px(1425), px(1260));
    setCursor(Qt::ArrowCursor);

    m_label1 = new QLabel(QStringLiteral("月火水木金土日"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont header = designFont(QStringLiteral("HGS教科書体"), 8.25, true, true);
    // The Japanese fonts' hinting programs cost FreeType about 1.5 MB, a fifth of what the
    // whole window adds to an empty one, for seven slanted glyphs that gain nothing from them.
    header.setHintingPreference(QFont::PreferNoHinting);
    m_label1->setFont(header);
    // From the top, as the design's labels draw their text: the substitute font's line is a
    // pixel taller than the label, and centred it would lose the glyphs' top row.
    m_label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label1->setGeometry(unitRect(15, 15, 1380, 165));

    m_label2 = new QLabel(QStringLiteral("Label2"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setFont(designFont(QStringLiteral("ＭＳ Ｐゴシック"), 8.25));
    m_label2->setGeometry(unitRect(30, 15, 1350, 135));
    m_label2->hide();

    const QFont cellFont = designFont(QStringLiteral("Times New Roman"), 6.75);
    for (int n = 1; n <= MonthGrid::CellCount; ++n) {
        auto *cell = new DayCellWidget(this);
        cell->setObjectName(QStringLiteral("Text%1").arg(n));
        cell->setFont(cellFont);
        cell->setGeometry(
            unitRect(30 + 195 * MonthGrid::column(n), 150 + 150 * MonthGrid::row(n), 200, 150));
        cell->setTextColour(toColour(weekdayColour(MonthGrid::column(n))));
        connect(cell, &DayCellWidget::doubleClicked, this, [this, n] { Text_dblclick(n); });
        // The day is read back from the cell and the shown month when asked: a draw pays
        // nothing for it.
        cell->setLineOnRequest([this, cell] {
            const int d = dayOfCell(cell->text());
            const auto [y, m] = readDisplayedMonth(m_label2->text());
            return d == 0 ? QString() : m_almanac.text(QDate(y, m, d));
        });
        m_cells[n - 1] = cell;
    }

    // The header's substitute font reaches a pixel or two into the first row of cells; over
    // them, its text shows whole. Clicks, the wheel and tooltips still reach the cells.
    m_label1->raise();
    m_label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    struct ButtonDesign {
        const char *name;
        const char *caption;
        const char16_t *spoken; // what a screen reader says for the terse caption
        const char16_t *tip;    // what the button does, and its key
        int x, w;
        void (Main::*click)();
    };
    // The row is not evenly spaced and overhangs the bottom edge by one pixel, as designed.
    static const ButtonDesign buttons[] = {
        {"Command3", "<<", u"前の年", u"前の年 (Shift+PageUp)", 15, 300, &Main::Command3_Click},
        {"Command1", "<", u"前の月", u"前の月 (PageUp)", 315, 210, &Main::Command1_Click},
        {"Command5", "N", u"今月", u"今月 (Home)", 525, 210, &Main::Command5_Click},
        {"Command2", ">", u"次の月", u"次の月 (PageDown)", 720, 210, &Main::Command2_Click},
        {"Command4", ">>", u"次の年", u"次の年 (Shift+PageDown)", 930, 300, &Main::Command4_Click},
        {"Command6", "M", u"メモ", u"メモ", 1215, 210, &Main::Command6_Click},
    };
    const QFont buttonFont = designFont(QStringLiteral("Times New Roman"), 6);
    for (const ButtonDesign &design : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(design.caption), this);
        button->setObjectName(QString::fromLatin1(design.name));
        button->setAccessibleName(QString::fromUtf16(design.spoken));
        button->setToolTip(QString::fromUtf16(design.tip));
        button->setFont(buttonFont);
        button->setGeometry(unitRect(design.x, 1065, design.w, 210));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, design.click);
    }

    connect(m_dayTurn, &DayTurnWatch::timeToLook, this, &Main::checkToday);
    // The day's mark and tooltip follow the memo as soon as it is stored.
    connect(m_memoWindows, &MemoWindows::saved, this, &Main::redraw);
}

void Main::Form_Load()
{
    loadBeforeShow();
    loadWhenExposed();
}

void Main::loadBeforeShow()
{
    placeWindow();
    const QDate today = m_today();
    showMonth(today.year(), today.month());
    m_dayTurn->start();
}

void Main::loadWhenExposed()
{
    m_versionsShown = true;
    followFolderChanges(); // first: what this draw finds is kept
    redraw();
}

// A memo or a version of one that a sync engine brings in from another machine shows without
// a restart.
void Main::followFolderChanges()
{
    connect(&m_folder, &MemoFolder::changed, this, [this] {
        redraw();
        m_memoWindows->recountVersions();
    });
    m_folder.followChanges();
}

void Main::checkToday()
{
    if (m_today() != m_drawnOn)
        redraw();
}

// Draws the shown month again, or the new current month where the clock has moved on.
void Main::redraw()
{
    const YearMonth shown = readDisplayedMonth(m_label2->text());
    const YearMonth next = monthToRedraw(shown, m_drawnOn, m_today());
    if (next == shown)
        calender(shown.y, shown.m);
    else
        showMonth(next.y, next.m);
}

// Back where it was closed: top edge first, then left edge.
void Main::placeWindow()
{
    const QPoint stored = m_positionFile.loadPixels();
    move(x(), stored.y());
    move(stored.x(), y());

    // A window stored on a monitor that has since gone, or with a screen's edge over its title
    // bar, would open where the user cannot take hold of it; and closing it would store that
    // place again.
    // Before it is first shown the frame is not known: a title bar is assumed over the client
    // area.
    QRect frame(pos(), frameGeometry().size());
    if (frame.size() == size())
        frame.setHeight(frame.height() + TitleBarHeight);
    const QPoint rescued = rescuedPosition(frame, availableScreenRects());
    if (rescued != frame.topLeft())
        move(rescued);
}

void Main::Form_Unload()
{
    const QString error =
        m_positionFile.savePixels(pos());
    // The program is on its way out: a dialog now would only be in the way.
    if (!error.isEmpty())
        qWarning("mossbirchpad: window position not saved: %s", qPrintable(error));
}

void Main::setMemoTimers(TimerSource *timers)
{
    m_memoWindows->setTimers(timers);
}

void Main::setStateFolder(const QString &stateFolder)
{
    const MemoJournal journal(stateFolder, m_folder.path());
    m_memoWindows->setJournal(journal);
    m_memos.setJournalFolder(journal.folder());
    redraw();
}

QStringList Main::saveForShutdown()
{
    const QStringList report = m_memoWindows->saveForShutdown();
    // Once closed, the calendar has saved its position already.
    if (isVisible())
        Form_Unload();
    return report;
}

void Main::bringToFront()
{
    QList<QWidget *> open = m_memoWindows->open();
    open.append(this);
    for (QWidget *window : open) {
        if (!window->isVisible())
            continue;
        window->showNormal(); // a minimised one too
        bringUp(window);
    }
}

QString Main::shownMonthWithEra()
{
    const auto [y, m] = readDisplayedMonth(m_label2->text());
    return monthWithEra(m_eras, y, m);
}

// The title bar may be too narrow for the title, or show none (openbox at this size): the
// month and its era are at hand over the weekday header, and for a screen reader as the
// window's description.
bool Main::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (m_label1->geometry().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), shownMonthWithEra(), this, m_label1->geometry());
            return true;
        }
    }
    return QWidget::event(event);
}

void Main::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void Main::keyPressEvent(QKeyEvent *event)
{
    switch (moveForKey(event->key(), event->modifiers())) {
    case MonthMove::PreviousYear:
        Command3_Click();
        return;
    case MonthMove::PreviousMonth:
        Command1_Click();
        return;
    case MonthMove::CurrentMonth:
        Command5_Click();
        return;
    case MonthMove::NextMonth:
        Command2_Click();
        return;
    case MonthMove::NextYear:
        Command4_Click();
        return;
    case MonthMove::None:
        break;
    }
    QWidget::keyPressEvent(event);
}

void Main::wheelEvent(QWheelEvent *event)
{
    const QRect grid = m_cells.front()->geometry().united(m_cells.back()->geometry());
    const int delta = event->angleDelta().y();
    if (!grid.contains(event->position().toPoint()) || delta == 0) {
        event->ignore();
        return;
    }
    const int months = m_wheel.turn(delta);
    for (int i = 0; i < -months; ++i)
        Command1_Click();
    for (int i = 0; i < months; ++i)
        Command2_Click();
    event->accept();
}

void Main::showMonth(int y, int m)
{
    setWindowTitle(displayedMonthText(y, m));
    m_label2->setText(displayedMonthText(y, m));
    calender(y, m);
}

void Main::calender(int y, int m)
{
    const QDate drawnBefore = m_drawnOn;
    m_drawnOn = m_today();
    const MonthGrid grid = mbp::calender(y, m, m_drawnOn);
    const QMap<int, QString> memos = m_memos.firstLines(y, m);
    const QMap<int, int> versions =
        m_versionsShown ? m_memos.versionCounts(y, m) : QMap<int, int>();
    for (int n = 1; n <= MonthGrid::CellCount; ++n) {
        const DayCell &from = grid.cell(n);
        DayCellWidget *cell = m_cells[n - 1];
        cell->setText(from.text);
        cell->setTextColour(toColour(from.colour));
        const QString memo = memos.value(dayOfCell(from.text));
        cell->setMemoMark(!memo.isEmpty());
        const int versionCount = from.text.isEmpty() ? 0 : versions.value(from.text.toInt());
        cell->setVersionCount(versionCount);
        const QString tip = dayTooltip(from.tooltip, memo, versionCount);
        cell->setToolTip(tip); // the spoken description too
        cell->setSpokenDay(m, from.tooltip);
    }
    // Whichever draw sees the new day first tells it: a click just after midnight comes
    // before the clock check.
    if (drawnBefore.isValid() && m_drawnOn != drawnBefore)
        Q_EMIT dayTurned(m_drawnOn);
}

// At either end of the readable years the buttons do nothing.
void Main::step(int years, int months)
{
    if (const auto next = mbp::step(readDisplayedMonth(m_label2->text()), years, months))
        showMonth(next->y, next->m);
}

void Main::Command1_Click()
{
    step(0, -1);
}
void Main::Command2_Click()
{
    step(0, +1);
}
void Main::Command3_Click()
{
    step(-1, 0);
}
void Main::Command4_Click()
{
    step(+1, 0);
}

void Main::Command5_Click()
{
    const QDate today = m_today();
    showMonth(today.year(), today.month());
}

void Main::Command6_Click()
{
    m_memoWindows->openTodo();
}

void Main::Text_dblclick(int n)
{
    const auto [y, m] = readDisplayedMonth(m_label2->text());
    const int d = dayOfCell(m_cells[n - 1]->text());
    if (d == 0)
        return;
    openMemo(QDate(y, m, d));
}

void Main::openMemo(QDate day)
{
    m_memoWindows->openDay(day);
}

} // namespace mbp
