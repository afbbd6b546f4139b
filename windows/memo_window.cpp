#include "memo_window.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>

#include <utility>

namespace mbp {

namespace {

// Typed text reaches the disk this long after the typing stops,
constexpr int QuietSaveDelayMs = 2000;
// and at the latest this long after the first keystroke not yet on disk, however long the
// typing goes on: a crash, a kill or a lost display costs at most those seconds.
constexpr int LatestSaveDelayMs = 5000;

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
                       const QRect &reasonGeometry)
    : m_ask(std::move(ask))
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

    m_quietSave.setSingleShot(true);
    m_quietSave.setInterval(QuietSaveDelayMs);
    connect(&m_quietSave, &QTimer::timeout, this, &MemoWindow::saveQuietly);
    m_latestSave.setSingleShot(true);
    m_latestSave.setInterval(LatestSaveDelayMs);
    connect(&m_latestSave, &QTimer::timeout, this, &MemoWindow::saveQuietly);
    connect(m_text1->document(), &QTextDocument::contentsChange, this, [this](int, int, int added) {
        if (added > LongestWrappedWord)
            chooseWrapping();
    });
    connect(m_text1, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        m_quietSave.start();
        if (!m_latestSave.isActive())
            m_latestSave.start();
    });

    auto *saveNow = new QShortcut(QKeySequence::Save, this);
    connect(saveNow, &QShortcut::activated, this, [this] { saveAsking(); });
    auto *closeNow = new QShortcut(QKeySequence::Close, this);
    connect(closeNow, &QShortcut::activated, this, &QWidget::close);
}

void MemoWindow::showLoaded(const QString &memo)
{
    m_loading = true;
    stopQuietSave();
    const MemoFile *file = memoFile();
    const bool readable = file && file->loadError() == FileError::None;
    const QString shown = readable ? memo : describeLoadFailure(*file);
    const bool mayNotWrite = file && file->isReadOnly();
    m_text1->setReadOnly(!readable || mayNotWrite);
    m_readOnlyReason->setVisible(readable && mayNotWrite);
    m_text1->setWordWrapMode(wrappingFor(shown));
    m_text1->setPlainText(shown);
    m_loading = false;
    if (m_viewer)
        m_viewer->close(); // its versions are another memo's
    recountVersions();
}

void MemoWindow::showVersionsAt(const QRect &geometry, Qt::Orientation orientation,
                                ReplaceAsker ask)
{
    m_askReplace = std::move(ask);
    m_versionLine = new VersionLine(orientation, this);
    m_versionLine->setGeometry(geometry);
    connect(m_versionLine, &VersionLine::openRequested, this, &MemoWindow::openVersions);
    connect(this, &MemoWindow::saved, this, &MemoWindow::recountVersions);
}

void MemoWindow::recountVersions()
{
    if (m_versionLine) {
        const MemoFile *file = memoFile();
        m_versionLine->recount(file ? file->path() : QString());
        // A read-only memo's versions are shown beside the reason, so they can be looked at.
        m_versionLine->shareRowWith(m_readOnlyReason);
    }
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
    auto *viewer =
        new VersionViewer(file->path(), m_text1, this, m_askReplace,
                          [this](const MemoVersion &version) -> std::optional<QString> {
                              const MemoFile *shown = memoFile();
                              return shown ? shown->commonBaseOf(version.fileName) : std::nullopt;
                          });
    viewer->setWindowFlag(Qt::Window);
    connect(viewer, &VersionViewer::replaceRequested, this,
            [this](const QString &text) { takeIn(text, true); });
    connect(viewer, &VersionViewer::versionsChanged, this, &MemoWindow::recountVersions);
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

void MemoWindow::stopQuietSave()
{
    m_quietSave.stop();
    m_latestSave.stop();
}

bool MemoWindow::saveAsking()
{
    stopQuietSave();
    const QString memo = m_text1->toPlainText();
    if (const std::optional<SaveProblem> untold = std::exchange(m_untold, std::nullopt))
        m_ask(this, *untold);
    SaveConsent consent;
    for (;;) {
        const SaveOutcome problem = saveMemo(memo, consent);
        if (!problem || problem->isNotice()) {
            if (problem)
                m_ask(this, *problem); // only tells: the memo is saved
            Q_EMIT saved();
            return true;
        }
        switch (m_ask(this, *problem)) {
        case SaveChoice::Discard:
            return true;
        case SaveChoice::SaveAnyway:
            if (problem->canSaveAnyway()) {
                consent.allow(problem->kind);
                continue;
            }
            [[fallthrough]];
        case SaveChoice::KeepEditing:
            return false;
        }
    }
}

void MemoWindow::saveQuietly()
{
    stopQuietSave();
    MemoFile *file = memoFile();
    const QString memo = m_text1->toPlainText();
    // Only what can be stored as it is, over nothing the user has not seen; anything else
    // waits for the closing, which asks.
    if (!file || !file->isEdited(memo))
        return;
    const SaveOutcome problem = saveMemo(memo, {});
    if (problem && !problem->isNotice())
        return;
    if (problem)
        m_untold = problem;
    Q_EMIT saved();
}

QStringList MemoWindow::saveForShutdown(const QString &recoveryFolder)
{
    stopQuietSave();
    MemoFile *file = memoFile();
    const QString memo = m_text1->toPlainText();
    QStringList report;
    if (const std::optional<SaveProblem> untold = std::exchange(m_untold, std::nullopt))
        report.append(QStringLiteral("%1: %2").arg(untold->fileName, describe(*untold)));
    if (file && file->isEdited(memo) && m_keptAtShutdown != memo) {
        m_keptAtShutdown = memo;
        const SaveOutcome problem = saveMemo(memo, {});
        if (problem && problem->isNotice()) {
            report.append(QStringLiteral("%1: %2").arg(file->fileName(), describe(*problem)));
        } else if (problem) {
            const QString kept = file->writeRecovery(memo, recoveryFolder);
            report.append(kept.isEmpty()
                              ? QStringLiteral("%1: %2; the memo could not be kept anywhere: %3")
                                    .arg(file->fileName(), describe(*problem), memo)
                              : QStringLiteral("%1: %2; the memo was kept in %3")
                                    .arg(file->fileName(), describe(*problem), kept));
        }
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
