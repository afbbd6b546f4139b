/*
 * Checks, on a real X server, what the window manager is given as a window's title once
 * keepTitleBarBlank is used. Each test reads the window's _NET_WM_NAME back through Qt's XCB
 * connection and compares it with a single space, while windowTitle() stays empty. Where the blank
 * may still be on its way after the window is exposed, the property is polled with qWaitFor.
 */
#include "memo_folder_here.h"
#include "blank_title.h"

#include "scratch_folder.h"
#include "todo_memo.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace mbp;

// What the window manager reads of a window's title, on a real X server (run under xvfb-run).
class TestBlankTitle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void onlyTheWindowAskedForIsBlank();
    void todoTitleBarIsBlank();
    void blankAfterTheTitleIsSetAgain();
    void blankWhenShownAgain();
    void aTitleIsLeftAlone();

private:
    QByteArray property(QWidget *window, const char *name);
    QByteArray netWmName(QWidget *window) { return property(window, "_NET_WM_NAME"); }
    std::optional<ScratchFolder> scratch; // the to-do window saves on closing
};

// Reads an X property of the window straight from the server. Each failing step returns its own
// marker in angle brackets, so a failed comparison tells which step went wrong. A property that is
// set but empty gives an empty array.
QByteArray TestBlankTitle::property(QWidget *window, const char *name)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return "<not on X11>";
    xcb_connection_t *c = x11->connection();
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, true, uint16_t(qstrlen(name)), name), nullptr);
    if (!atom)
        return "<no atom>";
    // The length is counted in 32-bit units, so 1024 of them reads up to 4096 bytes.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, false, xcb_window_t(window->windowHandle()->winId()), atom->atom,
                         XCB_ATOM_ANY, 0, 1024),
        nullptr);
    std::free(atom);
    if (!reply)
        return "<no reply>";
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    // Type NONE is the server's answer for a property that is not set at all.
    const bool missing = reply->type == XCB_ATOM_NONE;
    std::free(reply);
    return missing ? QByteArray("<missing>") : value;
}

void TestBlankTitle::initTestCase()
{
    // Off X11, property() could only return its marker, so the whole test stops here.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

// Qt fills an empty title with the program's name, which is what a window manager shows. The
// blank is for the window that asks for it: another untitled window keeps its name.
void TestBlankTitle::onlyTheWindowAskedForIsBlank()
{
    QWidget kept;
    keepTitleBarBlank(&kept);
    kept.show();
    QWidget plain;
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&kept));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QVERIFY(QTest::qWaitFor([&] { return netWmName(&kept) == " "; }));
    QCoreApplication::processEvents(); // anything still queued for the kept window
    // The untitled window gets Qt's fill-in, the application's name, and that name must not itself
    // be blank, or the check would prove nothing.
    QCOMPARE(netWmName(&plain), QCoreApplication::applicationName().toUtf8());
    QVERIFY(!netWmName(&plain).trimmed().isEmpty());
    QCOMPARE(kept.windowTitle(), QString());
}

void TestBlankTitle::todoTitleBarIsBlank()
{
    auto *todo = new Todo([] { return QDate(2005, 7, 12); }, hereFolder());
    todo->show();
    QVERIFY(QTest::qWaitForWindowExposed(todo));
    QCOMPARE(todo->windowTitle(), QString());
    QVERIFY(QTest::qWaitFor([&] { return netWmName(todo) == " "; }));
    // WM_NAME is set but empty, not missing, since a missing property would give the marker.
    QCOMPARE(property(todo, "WM_NAME"), QByteArray());
    todo->close();
}

void TestBlankTitle::blankAfterTheTitleIsSetAgain()
{
    QWidget window;
    keepTitleBarBlank(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitFor([&] { return netWmName(&window) == " "; }));
    window.setWindowTitle(QStringLiteral("for a moment"));
    // Compared without waiting. Emptying the title again must bring back the blank, not the
    // application's name.
    QCOMPARE(netWmName(&window), QByteArray("for a moment"));
    window.setWindowTitle(QString());
    QCOMPARE(netWmName(&window), QByteArray(" "));
    QCOMPARE(window.windowTitle(), QString());
}

void TestBlankTitle::blankWhenShownAgain()
{
    QWidget window;
    keepTitleBarBlank(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.hide();
    // Changing the kind of window makes Qt create the native window anew.
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The blank must be set again on the new native window.
    QVERIFY(QTest::qWaitFor([&] { return netWmName(&window) == " "; }));
}

void TestBlankTitle::aTitleIsLeftAlone()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Memo"));
    // The title is set before keepTitleBarBlank is called, and that title is kept.
    keepTitleBarBlank(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QCOMPARE(netWmName(&window), QByteArray("Memo"));
}

QTEST_MAIN(TestBlankTitle)
#include "tst_blank_title.moc"
