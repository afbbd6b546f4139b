/*
 * Checks how the window's position is kept: one "left,top" record line in mossbirchpad.ini, read
 * with WindowPositionFile::load or loadPixels and written with save or savePixels. The scratch
 * folder is made ready once, and init removes the file before each case, so no case sees what
 * another left. Unreadable fields read as 0 and a missing file as the origin. A save returns an
 * empty QString on success and a message on failure, and the bytes then on disk show whether
 * anything was written.
 */
#include "memo_folder_here.h"
#include "window_position_file.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace mbp;

class TestWindowPositionFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed QVERIFY here stops the whole run, since no case can work without the scratch
    // folder.
    void initTestCase() { QVERIFY(scratch.isReady()); }
    void init() { QFile::remove(file); }
    void read_data();
    void read();
    void readMissingFileGivesOriginAndCreatesNothing();
    void write_data();
    void write();
    void pixels_data();
    void pixels();
    void topOutsideSixteenBitsIsNotSaved();
    void failedWriteIsReported();
    void otherKindsOfFileAreIgnoredAndLeftAlone_data();
    void otherKindsOfFileAreIgnoredAndLeftAlone();

private:
    ScratchFolder scratch;
    const QString file = QStringLiteral("mossbirchpad.ini");
};

void TestWindowPositionFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QPoint>("units");

    // clang-format off
    QTest::newRow("as written")               << QByteArray("4710,3360\r\n")  << QPoint(4710, 3360);
    QTest::newRow("negative, off the left")   << QByteArray("-1200,-15\r\n")  << QPoint(-1200, -15);
    // Fractions go toward minus infinity, not toward zero: 2.7 reads as 2 but -2.5 as -3.
    QTest::newRow("fractions cut down")       << QByteArray("2.7,-2.5\r\n")   << QPoint(2, -3);
    QTest::newRow("empty file")               << QByteArray("")               << QPoint(0, 0);
    QTest::newRow("only the left field")      << QByteArray("4710\r\n")       << QPoint(4710, 0);
    QTest::newRow("left holds no number")     << QByteArray("abc,3360\r\n")   << QPoint(0, 3360);
    QTest::newRow("top holds no number")      << QByteArray("4710,\"x\"\r\n") << QPoint(4710, 0);
    // Text after the digits is dropped, so "30px" reads as 30.
    QTest::newRow("top with trailing text")   << QByteArray("15,30px\r\n")    << QPoint(15, 30);
    QTest::newRow("quoted left")              << QByteArray("\"45\",60\r\n")  << QPoint(45, 60);
    // Overflowing input still gives a value in range: 1e400 reads as 1 and 99999999999999 is
    // capped at 1000000000.
    QTest::newRow("huge values stay in range")<< QByteArray("1e400,99999999999999\r\n")
                                              << QPoint(1, 1000000000);
    // clang-format on
}

void TestWindowPositionFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QPoint, units);
    MBP_REQUIRE(writeBytes(file, bytes));
    QCOMPARE(WindowPositionFile(hereFolder()).load(), units);
}

void TestWindowPositionFile::readMissingFileGivesOriginAndCreatesNothing()
{
    QCOMPARE(WindowPositionFile(hereFolder()).load(), QPoint(0, 0));
    // A load must not create the file it failed to find.
    QVERIFY(!QFile::exists(file));
}

void TestWindowPositionFile::write_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QByteArray>("bytes");

    // clang-format off
    QTest::newRow("as restored")          << 4710.0  << 3360.0 << QByteArray("4710,3360\r\n");
    QTest::newRow("negative")             << -1200.0 << -15.0  << QByteArray("-1200,-15\r\n");
    // Saving rounds halves to even: 2.5 gives 2 here and 3.5 gives 4 in the next row.
    QTest::newRow("top half to even, down") << 0.0   << 2.5    << QByteArray("0,2\r\n");
    QTest::newRow("top half to even, up") << 0.0     << 3.5    << QByteArray("0,4\r\n");
    // -32768 is the lowest value a signed 16-bit number holds, and it is still written.
    QTest::newRow("16-bit limits")        << 0.0     << -32768.0 << QByteArray("0,-32768\r\n");
    // clang-format on
}

void TestWindowPositionFile::write()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QByteArray, bytes);
    // The earlier content is longer than any new line, so a save that only overwrote the start of
    // the file would leave its tail behind and fail the byte comparison.
    MBP_REQUIRE(writeBytes(file, QByteArray("99999,99999,and a much longer earlier content\r\n")));
    QCOMPARE(WindowPositionFile(hereFolder()).save(left, top), QString());
    QCOMPARE(fileBytes(file), bytes);
}

void TestWindowPositionFile::topOutsideSixteenBitsIsNotSaved()
{
    MBP_REQUIRE(writeBytes(file, QByteArray("15,30\r\n")));
    // 32768 and -32769 are each one step outside the 16-bit range; both saves return a message,
    // and the unchanged bytes show that neither wrote anything.
    QVERIFY(!WindowPositionFile(hereFolder()).save(0, 32768).isEmpty());
    QVERIFY(!WindowPositionFile(hereFolder()).save(0, -32769).isEmpty());
    QCOMPARE(fileBytes(file), QByteArray("15,30\r\n"));
}

void TestWindowPositionFile::failedWriteIsReported()
{
    QVERIFY(QDir().mkdir(file)); // a directory where the file should be
    // A save that cannot write must say so instead of returning the empty success value.
    QVERIFY(!WindowPositionFile(hereFolder()).save(15, 30).isEmpty());
    QVERIFY(QDir().rmdir(file));
}

void TestWindowPositionFile::otherKindsOfFileAreIgnoredAndLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO, which would block a read") << QStringLiteral("fifo");
    QTest::newRow("link to /dev/zero, which never ends") << QStringLiteral("devzero");
}

void TestWindowPositionFile::otherKindsOfFileAreIgnoredAndLeftAlone()
{
    QFETCH(QString, kind);
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(mkfifo("mossbirchpad.ini", 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));

    // Neither kind is read: the load gives the origin as for a missing file, and the save returns
    // a message.
    QCOMPARE(WindowPositionFile(hereFolder()).load(), QPoint(0, 0));
    QVERIFY(!WindowPositionFile(hereFolder()).save(15, 30).isEmpty());
    const QFileInfo info(file);
    // The FIFO has not been replaced by a regular file and the link is still a link, so the save
    // left both alone.
    QVERIFY(kind == QStringLiteral("fifo") ? !info.isFile() : info.isSymLink());
    QFile::remove(file);
}

void TestWindowPositionFile::pixels_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QPoint>("pixels");
    QTest::addColumn<QByteArray>("savedAgain");

    // 1440 units to the inch and 96 pixels: 15 units to the pixel, each cut down to the pixel.
    // clang-format off
    QTest::newRow("whole pixels")       << QByteArray("4710,3360\r\n") << QPoint(314, 224) << QByteArray("4710,3360\r\n");
    // 4724 / 15 = 314.9, cut down to 314, which saves again as 314 × 15 = 4710, so the part of a
    // pixel is lost.
    QTest::newRow("part of a pixel")    << QByteArray("4724,3374\r\n") << QPoint(314, 224) << QByteArray("4710,3360\r\n");
    QTest::newRow("negative, whole")    << QByteArray("-900,-30\r\n")  << QPoint(-60, -2)  << QByteArray("-900,-30\r\n");
    // -901 / 15 = -60.07, cut down toward minus infinity to -61 and saved as -915; -1 gives -1
    // pixel and is saved as -15.
    QTest::newRow("negative, cut down") << QByteArray("-901,-1\r\n")   << QPoint(-61, -1)  << QByteArray("-915,-15\r\n");
    // 14 units is less than one pixel's 15, so both fields come out as 0.
    QTest::newRow("less than a pixel")  << QByteArray("14,14\r\n")     << QPoint(0, 0)     << QByteArray("0,0\r\n");
    // clang-format on
}

void TestWindowPositionFile::pixels()
{
    QFETCH(QByteArray, stored);
    QFETCH(QPoint, pixels);
    QFETCH(QByteArray, savedAgain);
    MBP_REQUIRE(writeBytes(file, stored));
    QCOMPARE(WindowPositionFile(hereFolder()).loadPixels(), pixels);
    QCOMPARE(WindowPositionFile(hereFolder()).savePixels(pixels), QString());
    QCOMPARE(fileBytes(file), savedAgain);
}

QTEST_GUILESS_MAIN(TestWindowPositionFile)
#include "tst_window_position_file.moc"
