// Whether the versions' corner marks, which the program's start leaves until the window is
// mapped, can be seen to arrive after the window: in a folder of ten years of daily memos
// (3,653 files), the shown month with a conflict copy of today's memo.
//
//     xvfb-run -a build/bench/version_marks [RUNS]
//
// Each run starts a calendar window as the program does and prints how often today's cell was
// painted without its mark (0: the mark is in the first paint) and the time from the window's
// first paint to the cell's paint with the mark; then the median.
#include "calendar_window.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "first_paint.h"
#include "fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace mbp;

namespace {

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Notes when the window first paints and when the watched cell first paints with its mark.
class PaintClock : public QObject {
public:
    PaintClock(QWidget *window, DayCellWidget *cell, QEventLoop *done)
        : m_window(window), m_cell(cell), m_done(done)
    {
        m_clock.start();
        window->installEventFilter(this);
        cell->installEventFilter(this);
    }
    qint64 firstPaint = -1;  // ns since the window was made
    qint64 markedPaint = -1; // ns since the window was made
    int unmarkedPaints = 0;  // of the cell, before it had its mark

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == m_window && firstPaint < 0)
            firstPaint = m_clock.nsecsElapsed();
        if (watched == m_cell && m_cell->versionCount() == 0)
            ++unmarkedPaints;
        if (watched == m_cell && m_cell->versionCount() > 0 && markedPaint < 0) {
            markedPaint = m_clock.nsecsElapsed();
            m_done->quit();
        }
        return false;
    }

private:
    QWidget *m_window;
    DayCellWidget *m_cell;
    QEventLoop *m_done;
    QElapsedTimer m_clock;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    installFontSubstitutes();

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        return 1;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < 3653; ++i) {
        const QDate day = today.addDays(-i);
        const QString name = MemoFolder::dayMemoName(day.year(), day.month(), day.day());
        if (!writeFile(name, "\"10\x8E\x9E \x8E\x95\x88\xE3\x8E\xD2\r\nmilk\"\r\n"))
            return 1;
    }
    QString stem = MemoFolder::dayMemoName(today.year(), today.month(), today.day());
    stem.chop(4);
    if (!writeFile(stem + QStringLiteral(".conflict.dat"), "\"theirs\"\r\n"))
        return 1;

    QList<double> delays;
    for (int run = 0; run < runs; ++run) {
        MemoFolder memos(folder.path());
        Main window([] { return QDate::currentDate(); }, memos);
        DayCellWidget *cell = nullptr;
        window.loadBeforeShow();
        for (DayCellWidget *candidate : window.findChildren<DayCellWidget *>())
            if (candidate->text().toInt() == today.day())
                cell = candidate;
        if (!cell)
            return 1;
        QEventLoop done;
        PaintClock clock(&window, cell, &done);
        window.show();
        new WhenFirstExposed(&window, [&window] { window.loadWhenExposed(); });
        done.exec();
        const double delay = double(clock.markedPaint - clock.firstPaint) / 1e6;
        delays.append(delay);
        std::printf("run %2d: marks %.2f ms after the first paint; the cell painted %d times "
                    "without them\n",
                    run + 1, delay, clock.unmarkedPaints);
        window.hide();
    }
    std::sort(delays.begin(), delays.end());
    std::printf("median %.2f ms, max %.2f ms, %d runs\n", delays.at(delays.size() / 2),
                delays.back(), int(delays.size()));
    return 0;
}
