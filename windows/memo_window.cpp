#include "memo_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <utility>

namespace mbp {

namespace {

// Word wrapping searches a run without a break opportunity for one, line after line: a pasted
// run of a megabyte took minutes to lay out. Such a run is broken anywhere instead.
constexpr qsizetype LongestWrappedWord = 500;

bool hasUnbreakableRun(const QString &text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        // Japanese text may break between any two characters.
        if (c.isSpace() || c.unicode() >= 0x2E80) {
            run = 0;
        } else if (++run > LongestWrappedWord) {
            return true;
        }
    }
    return false;
}

QTextOption::WrapMode wrappingFor(const QString &text)
{
    return hasUnbreakableRun(text) ? QTextOption::WrapAnywhere
                                   : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// The memo box. A paste switches the wrapping before the text goes in: laying the text out
// once with the wrong mode is what takes the time.
class MemoBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasText() && wrappingFor(source->text()) == QTextOption::WrapAnywhere)
            setWordWrapMode(QTextOption::WrapAnywhere);
        QPlainTextEdit::insertFromMimeData(source);
    }
};

} // namespace

MemoWindow::MemoWindow(SaveAsker ask, const QString &designText, const QRect &geometry,
                       const QRect &reasonGeometry, const QRect &unstoredGeometry,
                       MemoJournal journal, TimerSource *timers)
    : m_ask(std::move(ask)), m_memo(timers ? *timers : m_ownTimers, std::move(journal),
                                    [this] { return m_text1->toPlainText(); })
{
    // Not owned by the calendar: each memo window lives until it is closed, and is then gone.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text1 = new MemoBox(designText, this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setGeometry(geometry);
    m_text1->setFocus();

    m_readOnlyReason =
        new QLabel(QStringLiteral("書き込み禁止のファイルのため、読み取り専用です。"), this);
    m_readOnlyReason->setObjectName(QStringLiteral("ReadOnlyReason"));
    m_readOnlyReason->setWordWrap(true);
    m_readOnlyReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_readOnlyReason->setGeometry(reasonGeometry);
    m_readOnlyReason->hide();

    m_unstoredLine = new QLabel(this);
    m_unstoredLine->setObjectName(QStringLiteral("unstoredLine"));
    m_unstoredLine->setGeometry(unstoredGeometry);
    m_unstoredLine->hide();
    connect(&m_memo, &OpenMemo::unstoredChanged, this, &MemoWindow::showUnstored);
    connect(&m_memo, &OpenMemo::saved, this, &MemoWindow::saved);

    connect(m_text1->document(), &QTextDocument::contentsChange, this, [this](int, int, int added) {
        if (added > LongestWrappedWord)
            chooseWrapping();
    });
    connect(m_text1, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_memo.edited();
    });

    auto *saveNow = new QShortcut(QKeySequence::Save, this);
    connect(saveNow, &QShortcut::activated, this, [this] { saveAsking(); });
    auto *closeNow = new QShortcut(QKeySequence::Close, this);
    connect(closeNow, &QShortcut::activated, this, &QWidget::close);
}

// Once the window's destruction has begun, nothing it owns may react: an input method commits
// its composition when the memo box loses the focus, which comes after the members are gone.
MemoWindow::~MemoWindow()
{
    disconnect(m_text1, nullptr, this, nullptr);
    disconnect(m_text1->document(), nullptr, this, nullptr);
}

void MemoWindow::showLoaded(const QString &memo)
{
    m_loading = true;
    const MemoFile *file = memoFile();
    const bool readable = file && file->loadError() == FileError::None;
    const QString shown = readable ? memo : describeLoadFailure(*file);
    const bool mayNotWrite = file && file->isReadOnly();
    m_text1->setReadOnly(!readable || mayNotWrite);
    m_readOnlyReason->setVisible(readable && mayNotWrite);
    m_text1->setWordWrapMode(wrappingFor(shown));
    m_text1->setPlainText(shown);
    m_loading = false;
    takeUpLoaded();
}

void MemoWindow::takeUpLoaded()
{
    m_memo.open(memoFile(), [this](const QString &memo, const SaveConsent &consent) {
        return saveMemo(memo, consent);
    });
    if (m_viewer)
        m_viewer->close(); // its versions are another memo's
    showVersionCount();    // the read-only reason may have come or gone
}

void MemoWindow::showUnstored()
{
    const std::optional<SaveProblem> &problem = m_memo.unstored();
    m_unstoredLine->setVisible(problem.has_value());
    if (!problem)
        return;
    m_unstoredLine->setText(describeUnstoredBriefly(*problem, m_memo.isJournaled()));
    const QString whole = describeUnstored(*problem, m_memo.isJournaled());
    m_unstoredLine->setToolTip(whole);
    m_unstoredLine->setAccessibleDescription(whole);
}

void MemoWindow::commitComposition()
{
    auto composition = [this] {
        const QTextLayout *layout = m_text1->textCursor().block().layout();
        return layout ? layout->preeditAreaText() : QString();
    };
    if (QGuiApplication::focusObject() == m_text1)
        QGuiApplication::inputMethod()->commit();
    const QString composing = composition();
    if (composing.isEmpty())
        return;
    // Some input methods commit only when they are reset (fcitx5), others drop the
    // composition then (ibus): what was dropped goes in as typed.
    const int revision = m_text1->document()->revision();
    QGuiApplication::inputMethod()->reset();
    if (m_text1->document()->revision() != revision && composition().isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(composing);
    QCoreApplication::sendEvent(m_text1, &commit);
}

void MemoWindow::showVersionsAt(const QRect &geometry, Qt::Orientation orientation,
                                ReplaceAsker ask)
{
    m_askReplace = std::move(ask);
    m_versionLine = new VersionLine(orientation, this);
    m_versionLine->setGeometry(geometry);
    connect(m_versionLine, &VersionLine::openRequested, this, &MemoWindow::openVersions);
    connect(&m_memo.versions(), &OtherVersions::changed, this, &MemoWindow::showVersionCount);
    showVersionCount();
}

void MemoWindow::recountVersions()
{
    m_memo.versions().refresh();
}

void MemoWindow::showVersionCount()
{
    if (!m_versionLine)
        return;
    m_versionLine->setCount(m_memo.versions().count());
    // A read-only memo's versions are shown beside the reason, so they can be looked at.
    m_versionLine->shareRowWith(m_readOnlyReason);
}

void MemoWindow::openVersions()
{
    const MemoFile *file = memoFile();
    if (!file)
        return;
    if (m_viewer) {
        m_viewer->raise();
        m_viewer->activateWindow();
        return;
    }
    auto *viewer = new VersionViewer(m_memo.versions(), m_text1, this, m_askReplace);
    viewer->setWindowFlag(Qt::Window);
    connect(viewer, &VersionViewer::replaceRequested, this,
            [this](const QString &text) { takeIn(text, true); });
    m_viewer = viewer;
    viewer->show();
}

// As typing would: the quiet save stores it, and undo takes it back. Taking a version's
// lines in is the viewer's own (takeVersionInto).
void MemoWindow::takeIn(const QString &text, bool replace)
{
    if (m_text1->isReadOnly() || !replace)
        return;
    QTextCursor cursor(m_text1->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

void MemoWindow::chooseWrapping()
{
    const QTextOption::WrapMode mode = wrappingFor(m_text1->toPlainText());
    if (m_text1->wordWrapMode() != mode)
        m_text1->setWordWrapMode(mode);
}

bool MemoWindow::saveAsking()
{
    commitComposition();
    return m_memo.settle([this](const SaveProblem &problem) { return m_ask(this, problem); });
}

QStringList MemoWindow::saveForShutdown()
{
    commitComposition();
    QStringList report;
    for (const OpenMemo::QuitNote &note : m_memo.storeForQuit()) {
        const QString line =
            QStringLiteral("%1: %2").arg(note.problem.fileName, describe(note.problem));
        if (!note.keptIn)
            report.append(line);
        else if (note.keptIn->isEmpty())
            report.append(QStringLiteral("%1; the memo could not be kept anywhere: %2")
                              .arg(line, m_text1->toPlainText()));
        else
            report.append(QStringLiteral("%1; the memo was kept in %2").arg(line, *note.keptIn));
    }
    return report;
}

bool MemoWindow::Form_Unload()
{
    return saveAsking();
}

void MemoWindow::closeEvent(QCloseEvent *event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

} // namespace mbp
