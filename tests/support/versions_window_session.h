#pragma once

#include "calendar_window.h"
#include "day_cell_widget.h"
#include "memo_folder.h"

#include "calendar_driver.h"
#include "memo_folder_here.h"
#include "scratch_folder.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// What the tests of a memo's other versions in the windows start from: July 2005 in a scratch
// folder of their own, the desktop's trash in a folder of its own, and the 12th's memo open.
namespace versions_window {

using namespace Qt::StringLiterals;

inline const QDate today(2005, 7, 14);
// 12 July 2005, a Tuesday: July begins on a Friday, so the 12th is cell 16.
inline constexpr int cell12 = 16;
inline const QString july12 = mbp::MemoFolder::dayMemoName(2005, 7, 12);
inline const QString stem12 = july12.chopped(4);
inline const QByteArray storedMine = "\"mine\"\r\n";

// The viewer's lines for a version with text against the memo "mine".
inline QString againstMine(const QString &text)
{
    return u"- mine\n+ "_s + text.split(u'\n').join(u"\n+ "_s);
}

inline int pixelsOfColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace versions_window

class VersionsWindowSession {
protected:
    // Once per test program: versions moved to the trash go to a trash of the test's own.
    bool setUpTrash()
    {
        if (!m_trashHome.isValid())
            return false;
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_trashHome.path()));
        return true;
    }
    bool beginSession()
    {
        m_scratch.emplace();
        return m_scratch->isReady();
    }
    void endSession()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != m_main.get() && w->isVisible())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_main.reset();
        m_scratch.reset();
    }
    // Starts the calendar on July 2005 and double-clicks the 12th.
    bool openDay12()
    {
        m_main = std::make_unique<mbp::Main>([] { return versions_window::today; }, hereFolder());
        m_main->Form_Load();
        m_main->show();
        if (!QTest::qWaitForWindowExposed(m_main.get()))
            return QTest::qVerify(false, "exposed", "the calendar was never exposed", __FILE__,
                                  __LINE__);
        m_main->Text_dblclick(versions_window::cell12);
        return QTest::qVerify(topLevel(QStringLiteral("DailyMemo")) != nullptr, "topLevel(DailyMemo)",
                              "no day memo window", __FILE__, __LINE__);
    }
    mbp::DayCellWidget *cell(int n)
    {
        return m_main->findChildren<mbp::DayCellWidget *>().at(n - 1);
    }

    QTemporaryDir m_trashHome;
    std::optional<ScratchFolder> m_scratch;
    std::unique_ptr<mbp::Main> m_main;
};
