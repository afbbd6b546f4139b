#include "save_question.h"

#include <QTest>

using namespace mbp;

// What the user reads when a save does not go through: what happened, in plain words.
class TestSaveQuestion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saysWhatHappened_data();
    void saysWhatHappened();
};

void TestSaveQuestion::saysWhatHappened_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("unsaid"); // what would promise or claim too much; "-": nothing

    using Kind = SaveProblem::Kind;
    // clang-format off
    QTest::newRow("disk full")          << int(Kind::CannotWrite) << int(FileError::DiskFull)     << "ディスクがいっぱい" << "-";
    // The CannotWrite rows differ only in their cause, so for that kind the FileError value picks
    // the wording.
    QTest::newRow("no permission")      << int(Kind::CannotWrite) << int(FileError::NoPermission) << "権限がありません" << "-";
    QTest::newRow("read-only disk")     << int(Kind::CannotWrite) << int(FileError::ReadOnly)     << "読み取り専用" << "-";
    QTest::newRow("folder gone")        << int(Kind::CannotWrite) << int(FileError::FolderGone)   << "フォルダーがなくなって" << "-";
    // A cause with no wording of its own falls back to the system message, quoted in parentheses.
    QTest::newRow("something else")     << int(Kind::CannotWrite) << int(FileError::Other)        << "(Input/output error)" << "-";
    // The other kinds pass FileError::None, and their kind alone picks the wording; a change made
    // elsewhere points to the .conflict copy.
    QTest::newRow("changed elsewhere")  << int(Kind::ChangedElsewhere) << int(FileError::None)    << ".conflict" << "-";
    QTest::newRow("held more")          << int(Kind::ExtraContent)  << int(FileError::None)       << "表示されていない内容" << "-";
    QTest::newRow("unencodable")        << int(Kind::Unencodable)   << int(FileError::None)       << "「?」になります" << "-";
    // The too-large case names the 4 MB limit.
    QTest::newRow("too large")          << int(Kind::CannotWrite) << int(FileError::TooLarge)     << "4 MB" << "-";
    // A file deleted elsewhere must not point to a .conflict copy.
    QTest::newRow("deleted elsewhere")  << int(Kind::DeletedElsewhere) << int(FileError::None)    << "削除されました" << ".conflict";
    // Kept-aside and not-durable texts must not say the save failed; the kept-aside text names the
    // place it was left, here the system message.
    QTest::newRow("kept aside")         << int(Kind::KeptAside)     << int(FileError::None)       << "「Input/output error」に残しました" << "保存できませんでした";
    QTest::newRow("not durable")        << int(Kind::NotDurable)    << int(FileError::None)       << "保存しましたが" << "保存できませんでした";
    // clang-format on
}

void TestSaveQuestion::saysWhatHappened()
{
    QFETCH(int, kind);
    QFETCH(int, cause);
    QFETCH(QString, said);
    QFETCH(QString, unsaid);
    // The fields are, in order: kind, file name, system message, cause.
    const SaveProblem problem{SaveProblem::Kind(kind), QStringLiteral("todo.dat"),
                              QStringLiteral("Input/output error"), FileError(cause)};
    const QString text = describe(problem);
    QVERIFY2(text.contains(said), qPrintable(text));
    if (unsaid != QStringLiteral("-"))
        QVERIFY2(!text.contains(unsaid), qPrintable(text));
    // Every kind but Unencodable must name the file.
    if (kind != int(SaveProblem::Kind::Unencodable))
        QVERIFY2(text.contains(QStringLiteral("todo.dat")), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestSaveQuestion)
#include "tst_save_question.moc"
