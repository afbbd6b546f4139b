/*
 * Tests the journal, which keeps text that was typed but not stored outside the calendar folder,
 * under a state folder. Each calendar folder gets its own journal folder, which records the
 * calendar's absolute path in a file named "folder". Journal files and the "folder" file get mode
 * 0600, and every folder on the way gets 0700, whatever the umask. The journal refuses to write
 * once that record names another path. Set-aside journals are numbered from 2 and are still found
 * as versions of their memo. They are counted in the overview once it is given the journal folder.
 */
#include "memo_folder_here.h"
#include "daily_memo_file.h"
#include "memo_journal.h"
#include "memo_overview.h"
#include "memo_versions.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

const QString Day13 = MemoFolder::dayMemoName(2026, 12, 13);
// Drops ".dat" (four characters) so that suffixes such as ".journal.txt" can be appended to the
// day's name.
const QString Stem13 = Day13.chopped(4);

// Masks with 07777 to keep only the permission bits. It returns 0 when stat fails, so a missing
// path fails the mode comparisons.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Where what was typed and not stored is kept: apart for each calendar folder, private, and
// found again as a version of its memo.
class TestMemoJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void privateWhateverTheUmask_data();
    void privateWhateverTheUmask();
    void calendarFoldersNeverMix();
    void folderOfAnotherPathIsNeverWrittenInto();
    void journalNames_data();
    void journalNames();
    void setAsideJournalsStayVersions();
    void overviewCountsJournals();

private:
    std::optional<ScratchFolder> scratch;
    // The state folder lies inside the scratch folder and init does not make it; the mode checks
    // expect the journal to create it.
    QString state;
};

void TestMemoJournal::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
    state = scratch->filePath(u"state/mossbirchpad"_s);
    // Two calendar folders, a and b, are made relative to the working directory.
    QVERIFY(QDir().mkpath(u"a"_s) && QDir().mkpath(u"b"_s));
}

void TestMemoJournal::cleanup()
{
    scratch.reset();
}

void TestMemoJournal::privateWhateverTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 077") << 077;
    // Even without the owner's write bit in the umask, the journal must write and end at 0600.
    QTest::newRow("umask 277: not even the owner writes") << 0277;
}

void TestMemoJournal::privateWhateverTheUmask()
{
    QFETCH(int, mask);
    // The umask is restored before any check, because a failing QVERIFY returns at once and would
    // otherwise leave it changed for the later tests.
    const mode_t before = ::umask(mode_t(mask));
    const MemoJournal journal(state, scratch->filePath(u"a"_s));
    const FileStatus written = journal.write(Day13, u"秘密 🎉"_s);
    ::umask(before);
    QVERIFY2(written.ok(), qPrintable(written.systemText));
    QCOMPARE(fileBytes(journal.pathFor(Day13)), u"秘密 🎉"_s.toUtf8());
    QCOMPARE(modeOf(journal.pathFor(Day13)), mode_t(0600));
    QCOMPARE(modeOf(journal.folder() + u"/folder"_s), mode_t(0600));
    // Each level the journal creates is private, not just the last one.
    for (const QString &folder : {state, state + u"/journals"_s, journal.folder()})
        QCOMPARE(modeOf(folder), mode_t(0700));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(journal.folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestMemoJournal::calendarFoldersNeverMix()
{
    const MemoJournal a(state, scratch->filePath(u"a"_s));
    // Named as a relative path, taken as the same absolute one.
    const MemoJournal alsoA(state, u"b/../a"_s);
    const MemoJournal b(state, scratch->filePath(u"b"_s));
    QVERIFY(a.write(Day13, u"from a"_s).ok());
    QCOMPARE(alsoA.folder(), a.folder());
    QVERIFY(a.folder() != b.folder());
    QVERIFY(a.folder().startsWith(state + u'/'));
    // Nothing from a can be read through b.
    QCOMPARE(b.read(Day13), std::nullopt);
    QVERIFY(b.write(Day13, u"from b"_s).ok());
    QCOMPARE(a.read(Day13), std::optional<QString>(u"from a"_s));
    QCOMPARE(b.read(Day13), std::optional<QString>(u"from b"_s));
    // The record holds the calendar's absolute path in UTF-8 followed by a newline.
    QCOMPARE(fileBytes(a.folder() + u"/folder"_s), scratch->filePath(u"a"_s).toUtf8() + '\n');
    QCOMPARE(fileBytes(b.folder() + u"/folder"_s), scratch->filePath(u"b"_s).toUtf8() + '\n');
    // Nothing travels with the calendar folder.
    QCOMPARE(QDir(u"a"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestMemoJournal::folderOfAnotherPathIsNeverWrittenInto()
{
    const MemoJournal a(state, scratch->filePath(u"a"_s));
    QVERIFY(a.write(Day13, u"first"_s).ok());
    // Overwriting the record with another path makes the journal refuse to write. The earlier text
    // stays readable.
    writeBytes(a.folder() + u"/folder"_s, "/somewhere/else\n");
    QVERIFY(!a.write(Day13, u"second"_s).ok());
    QCOMPARE(a.read(Day13), std::optional<QString>(u"first"_s));
}

void TestMemoJournal::journalNames_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("isJournal");
    // clang-format off
    QTest::newRow("the journal")          << Stem13 + u".journal.txt"_s   << true;
    QTest::newRow("one set aside")        << Stem13 + u".journal-2.txt"_s << true;
    QTest::newRow("as .dat")              << Stem13 + u".journal.dat"_s   << false;
    // Numbering of set-aside journals starts at 2, so -0 is not a journal.
    QTest::newRow("number 0")             << Stem13 + u".journal-0.txt"_s << false;
    QTest::newRow("another day's")        << MemoFolder::dayMemoName(2026, 12, 14).chopped(4) + u".journal.txt"_s << false;
    // clang-format on
}

void TestMemoJournal::journalNames()
{
    QFETCH(QString, candidate);
    QFETCH(bool, isJournal);
    QCOMPARE(versionKindOf(Day13, candidate) == VersionKind::Journal, isJournal);
}

void TestMemoJournal::setAsideJournalsStayVersions()
{
    const QString memo = scratch->filePath(u"a/"_s + Day13);
    const MemoJournal journal(state, scratch->filePath(u"a"_s));
    QVERIFY(journal.write(memo, u"one"_s).ok());
    // Setting aside renames the current journal to the next free number (-2, then -3) and returns
    // the new path. That frees the plain name for the next write.
    QCOMPARE(journal.setAside(memo), journal.folder() + u'/' + Stem13 + u".journal-2.txt"_s);
    QVERIFY(journal.write(memo, u"two"_s).ok());
    QCOMPARE(journal.setAside(memo), journal.folder() + u'/' + Stem13 + u".journal-3.txt"_s);
    QVERIFY(journal.write(memo, u"three"_s).ok());
    QCOMPARE(journal.setAside(QString()), QString()); // nothing of that name to set aside
    // A file by a journal's name in the calendar folder is nobody's journal.
    writeBytes(scratch->filePath(u"a/"_s + Stem13 + u".journal.txt"_s), "foreign");

    const QList<MemoVersion> versions = findVersions(memo, journal.folder());
    QStringList texts;
    for (const MemoVersion &v : versions) {
        QCOMPARE(v.kind, VersionKind::Journal);
        texts.append(readVersion(v).text);
    }
    texts.sort();
    QCOMPARE(texts, (QStringList{u"one"_s, u"three"_s, u"two"_s}));
    // Without the journal folder nothing is found: the foreign .journal.txt in the calendar folder
    // is not taken as a version.
    QCOMPARE(findVersions(memo).size(), 0);
}

// The corner mark of a day counts its journals with its other versions.
void TestMemoJournal::overviewCountsJournals()
{
    const QString folder = scratch->filePath(u"a"_s);
    const MemoJournal journal(state, folder);
    writeBytes(folder + u'/' + Stem13 + u".conflict.dat"_s, "\"x\"\r\n");
    writeBytes(folder + u'/' + Stem13 + u".journal.txt"_s, "foreign"); // not a journal here
    QVERIFY(journal.write(Day13, u"typed"_s).ok());
    QVERIFY(journal.write(MemoFolder::dayMemoName(2026, 12, 2), u"typed"_s).ok());
    MemoFolder calendar(folder);
    MemoOverview overview(calendar);
    // With no journal folder set, only the conflict copy counts for the 13th.
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{{13, 1}}));
    overview.setJournalFolder(journal.folder());
    // The journals for the 2nd and the 13th are now added to the counts.
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{{2, 1}, {13, 2}}));
    journal.remove(Day13);
    // Removing the 13th's journal lowers its count at once.
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{{2, 1}, {13, 1}}));
}

QTEST_GUILESS_MAIN(TestMemoJournal)
#include "tst_memo_journal.moc"
