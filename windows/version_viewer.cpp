/*
 * Lets the user look through a memo's other versions and act on one. VersionViewer lists the
 * OtherVersions model and reads the selected version in showVersion. showDiff sets that version
 * against the memo box and runs again whenever the model changes or typing in the memo pauses.
 * takeIn merges the version through takeVersionInto; replace asks and emits replaceRequested;
 * moveToTrash leaves the list to follow the model. VersionLine is the memo window's
 * count-and-button line that may share a row with another widget.
 */
#include "version_viewer.h"

#include "desktop_trash.h"
#include "line_diff.h"
#include "line_merge.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTimer>

namespace mbp {

namespace {

QString timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// Past this many changed lines the rest go without a background: the signs still mark them.
constexpr int MostColouredLines = 5000;

} // namespace
bool askReplaceWithMessageBox(QWidget *parent)
{
    // Only an explicit Yes agrees; No is the default, so pressing Enter keeps the memo.
    return QMessageBox::question(parent, QStringLiteral("別の版"),
                                 QStringLiteral("メモをこの版で置き換えますか？\n"
                                                "いまのメモの内容は消えます。"),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString describeVersionKind(VersionKind kind)
{
    switch (kind) {
    case VersionKind::ConflictCopy:
        return QStringLiteral("ほかで変更されていた内容");
    case VersionKind::Recovered:
        return QStringLiteral("保存できなかったメモ");
    case VersionKind::Syncthing:
        return QStringLiteral("Syncthing の競合コピー");
    case VersionKind::Nextcloud:
        return QStringLiteral("Nextcloud の競合コピー");
    case VersionKind::Dropbox:
        return QStringLiteral("Dropbox の競合コピー");
    case VersionKind::Numbered:
        return QStringLiteral("番号付きのコピー");
    case VersionKind::Journal:
        return QStringLiteral("入力したまま保存されていなかった内容");
    }
    return QString();
}

VersionLine::VersionLine(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("versionLine"));
    // The chosen direction is kept so that shareRowWith can return to it after stacking the text
    // over the button.
    m_direction = orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    auto *layout = new QBoxLayout(m_direction, this);
    m_layout = layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("versionCount"));
    m_open = new QPushButton(QStringLiteral("見る(&V)"), this);
    m_open->setObjectName(QStringLiteral("showVersions"));
    m_open->setAutoDefault(false);
    layout->addWidget(m_text);
    layout->addWidget(m_open, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(m_open, &QPushButton::clicked, this, &VersionLine::openRequested);
    hide();
}

void VersionLine::setCount(int count)
{
    m_count = count;
    m_text->setText(QStringLiteral("別の版があります（%1 件）").arg(m_count));
    setVisible(m_count > 0);
}

void VersionLine::shareRowWith(QWidget *reason)
{
    // Both home places are taken on the first call only, so later calls can put each widget back
    // after an earlier share moved it. The first call must therefore come while both still stand
    // at their design places.
    if (!m_home)
        m_home = geometry();
    if (!m_reasonHome)
        m_reasonHome = reason->geometry();
    const bool share = m_count > 0 && !reason->isHidden() && m_reasonHome->intersects(*m_home);
    m_layout->setDirection(share ? QBoxLayout::TopToBottom : m_direction);
    if (!share) {
        setGeometry(*m_home);
        reason->setGeometry(*m_reasonHome);
        return;
    }
    // The short text replaces setCount's long one before sizeHint is read, so the width fits the
    // short form; only the next setCount brings the long text back.
    m_text->setText(QStringLiteral("別の版 %1 件").arg(m_count));
    const QRect row = m_reasonHome->united(*m_home);
    const int width = std::min(sizeHint().width(), row.width() / 2);
    // For a row spanning x 8 to 339 and a hint of 120, width is min(120, 166) = 120: the line
    // takes x 220 to 339 and the reason x 8 to 213, leaving a 6-pixel gap.
    setGeometry(row.right() - width + 1, row.y(), width, row.height());
    reason->setGeometry(row.x(), m_reasonHome->y(), row.width() - width - 6,
                        m_reasonHome->height());
}

VersionViewer::VersionViewer(OtherVersions &versions, QPlainTextEdit *memo, QWidget *parent,
                             ReplaceAsker askReplace)
    : QDialog(parent), m_versions(&versions), m_memo(memo), m_askReplace(std::move(askReplace))
{
    setObjectName(QStringLiteral("VersionViewer"));
    // Closing deletes the dialog, so a caller must not keep a plain pointer to it past close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("別の版"));
    resize(460, 400);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("versions"));
    m_about = new QLabel(this);
    m_about->setObjectName(QStringLiteral("versionFile"));
    m_about->setWordWrap(true);
    m_about->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // What the last action came to, where a screen reader finds it; no dialog to dismiss.
    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("versionOutcome"));
    m_outcome->setWordWrap(true);
    m_outcome->hide();
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("versionText"));
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("この版とメモの違い"));

    m_takeIn = new QPushButton(QStringLiteral("取り込む(&A)"), this);
    m_takeIn->setObjectName(QStringLiteral("takeInVersion"));
    m_takeIn->setToolTip(QStringLiteral("この版にあってメモにない行を、その位置でメモに加えます"));
    m_replace = new QPushButton(QStringLiteral("メモと置き換え(&R)…"), this);
    m_replace->setObjectName(QStringLiteral("replaceWithVersion"));
    m_trash = new QPushButton(QStringLiteral("ごみ箱へ(&D)"), this);
    m_trash->setObjectName(QStringLiteral("trashVersion"));
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    // With none of them auto-default, Enter in the dialog does not press the focused one.
    for (QPushButton *b : {m_takeIn, m_replace, m_trash, close})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_takeIn);
    buttons->addWidget(m_replace);
    buttons->addWidget(m_trash);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    // Stretch 1 against 3 gives the diff three quarters of any extra height and the list one
    // quarter.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_about);
    layout->addWidget(m_outcome);
    layout->addWidget(m_text, 3);
    layout->addLayout(buttons);

    // What is typed into the memo meanwhile is set against the version once typing pauses.
    m_memoTyped = new QTimer(this);
    m_memoTyped->setSingleShot(true);
    // Each memo change restarts this single-shot timer, so the diff is redone once, 300 ms after
    // the last change, rather than on every keystroke.
    m_memoTyped->setInterval(300);
    connect(m_memoTyped, &QTimer::timeout, this, &VersionViewer::showDiff);
    connect(m_memo->document(), &QTextDocument::contentsChanged, m_memoTyped,
            qOverload<>(&QTimer::start));

    connect(m_list, &QListWidget::currentRowChanged, this, &VersionViewer::showVersion);
    connect(m_takeIn, &QPushButton::clicked, this, &VersionViewer::takeIn);
    connect(m_replace, &QPushButton::clicked, this, [this] {
        // Nothing is emitted when no readable version is shown or the asker declines; the viewer
        // itself never changes the memo here.
        if (m_shownText && m_askReplace(this))
            Q_EMIT replaceRequested(*m_shownText);
    });
    connect(m_trash, &QPushButton::clicked, this, &VersionViewer::moveToTrash);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&versions, &OtherVersions::changed, this, &VersionViewer::reload);
    reload();
}

// Shows the model's list; the version shown stays shown while it is still there.
void VersionViewer::reload()
{
    const QList<MemoVersion> versions = m_versions ? m_versions->list() : QList<MemoVersion>();
    const int before = m_list->currentRow();
    // The shown version is remembered by file name rather than by row, since the model's list may
    // gain or lose entries before it.
    const QString shownBefore =
        before >= 0 && before < m_listed.size() ? m_listed.at(before) : QString();
    m_listed.clear();
    // Blocking keeps clear, addItem and setCurrentRow from calling showVersion part-way; it is
    // called once below instead.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    // Falls back to the first row when the shown file is gone, and to -1, no selection, when the
    // list is empty.
    int current = versions.isEmpty() ? -1 : 0;
    for (const MemoVersion &v : versions) {
        if (v.fileName == shownBefore)
            current = int(m_listed.size());
        m_listed.append(v.fileName);
        m_list->addItem(timeText(v.modified) + QStringLiteral("  ") + describeVersionKind(v.kind) +
                        (v.copiedBy ? QStringLiteral("（%1）").arg(describeVersionKind(*v.copiedBy))
                                    : QString()));
    }
    m_list->setCurrentRow(current);
    showVersion(current);
}

void VersionViewer::showVersion(int row)
{
    // Row -1 from an empty list, or a row the model no longer has, shows nothing; clearing the
    // outcome drops a message about the previous version.
    const bool shown = m_versions && row >= 0 && row < m_versions->count();
    m_shownText.reset();
    tell(QString());
    if (shown) {
        const MemoVersion &v = m_versions->list().at(row);
        const VersionText read = m_versions->read(row);
        m_aboutFile = QStringLiteral("%1\n%2 に保存")
                          .arg(QFileInfo(v.fileName).fileName(), timeText(v.modified));
        if (read.status.ok()) {
            m_shownText = read.text;
            if (!read.clean)
                m_aboutFile += QStringLiteral("（読めない文字は「\uFFFD」で示しています）");
        } else {
            // An unreadable version leaves m_shownText empty, so showDiff keeps this message in
            // place of a diff.
            m_text->setPlainText(
                QStringLiteral("読めませんでした: %1").arg(read.status.systemText));
        }
    } else {
        m_text->clear();
        m_aboutFile = QStringLiteral("別の版はありません。");
    }
    // Taking in and replacing both need readable text and a writable memo box, which may also be
    // gone.
    const bool canTakeIn = m_shownText && m_memo && !m_memo->isReadOnly();
    m_takeIn->setEnabled(canTakeIn);
    m_replace->setEnabled(canTakeIn);
    // A version that cannot be read can still be put away.
    m_trash->setEnabled(shown);
    showDiff();
}

void VersionViewer::showDiff()
{
    // Stopping the timer drops a pending rerun, which would only repeat this one.
    m_memoTyped->stop();
    if (!m_shownText || !m_memo) {
        m_about->setText(m_aboutFile);
        m_text->setAccessibleDescription(QString());
        return;
    }
    const QList<DiffLine> diff = diffLines(m_memo->toPlainText(), *m_shownText);
    QStringList lines;
    lines.reserve(diff.size());
    int onlyVersion = 0;
    int onlyMemo = 0;
    for (const DiffLine &line : diff) {
        switch (line.origin) {
        case DiffLine::Origin::Both:
            lines.append(QStringLiteral("  ") + line.text);
            break;
        case DiffLine::Origin::OnlyVersion:
            ++onlyVersion;
            lines.append(QStringLiteral("+ ") + line.text);
            break;
        case DiffLine::Origin::OnlyMemo:
            ++onlyMemo;
            lines.append(QStringLiteral("- ") + line.text);
            break;
        }
    }
    // setPlainText scrolls back to the top, so the position is kept across each rerun while the
    // user types.
    const int scrolled = m_text->verticalScrollBar()->value();
    m_text->setPlainText(lines.join(u'\n'));
    QList<QTextEdit::ExtraSelection> colours;
    for (qsizetype i = 0; i < diff.size() && colours.size() < MostColouredLines; ++i) {
        if (diff.at(i).origin == DiffLine::Origin::Both)
            continue;
        QTextEdit::ExtraSelection colour;
        // Block i is diff entry i because the entries were joined one per line.
        colour.cursor = QTextCursor(m_text->document()->findBlockByNumber(int(i)));
        colour.format.setBackground(diff.at(i).origin == DiffLine::Origin::OnlyVersion
                                        ? QColor(0xd8, 0xf5, 0xd8)
                                        : QColor(0xfa, 0xdc, 0xdc));
        // Full width colours the whole row, not only its characters, so empty changed lines show
        // too.
        colour.format.setProperty(QTextFormat::FullWidthSelection, true);
        colours.append(colour);
    }
    m_text->setExtraSelections(colours);
    m_text->verticalScrollBar()->setValue(scrolled);

    const QString counts = onlyVersion == 0 && onlyMemo == 0
                               ? QStringLiteral("メモと同じ内容です。")
                               : QStringLiteral("この版だけの行「+」%1 行、メモだけの行「-」%2 行")
                                     .arg(onlyVersion)
                                     .arg(onlyMemo);
    m_about->setText(m_aboutFile + u'\n' + counts);
    // The same counts and the meaning of the signs go to screen readers, which the colours do not
    // reach.
    m_text->setAccessibleDescription(
        counts +
        QStringLiteral("。「+」で始まる行はこの版だけに、「-」で始まる行はメモだけにあります。"));
}

void VersionViewer::takeIn()
{
    const int row = m_list->currentRow();
    if (!m_shownText || !m_memo || m_memo->isReadOnly() || !m_versions)
        return;
    const std::optional<QString> base = m_versions->commonBase(row);
    const int conflicts = takeVersionInto(m_memo, *m_shownText, base);
    // Taking in changes the memo and so starts the typing timer; redrawing now shows the result at
    // once, and showDiff stops that timer.
    showDiff();
    if (conflicts > 0)
        tell(QStringLiteral(
                 "%1 か所はメモとこの版の両方で変わっていました。メモの「▼ 食い違い」の行から"
                 "「▲ 食い違いここまで」の行の間に両方を残しています。")
                 .arg(conflicts));
}

void VersionViewer::moveToTrash()
{
    const int row = m_list->currentRow();
    if (!m_versions || row < 0 || row >= m_versions->count())
        return;
    // The model's changed() shows the list without it, before the outcome is told.
    const FileStatus moved =
        m_versions->moveToTrash(row, QDateTime::currentDateTime(), homeTrashFolder());
    // showVersion, run through the model's changed signal, has already cleared the outcome line,
    // so a message told here stays. A move that succeeds tells nothing.
    if (moved.error == FileError::Missing)
        tell(QStringLiteral("その版はもうありませんでした。ほかで移されたか消されたようです。"));
    else if (moved.error == FileError::NotRegularFile)
        tell(QStringLiteral("その名前のものはファイルではないため、ごみ箱に移していません。"));
    else if (!moved.ok())
        tell(QStringLiteral("ごみ箱に移せませんでした。ファイルはそのまま残っています。\n%1")
                 .arg(moved.systemText));
}

void VersionViewer::tell(const QString &outcome)
{
    m_outcome->setText(outcome);
    // An empty outcome hides the label rather than leaving a blank line.
    m_outcome->setVisible(!outcome.isEmpty());
}

int takeVersionInto(QPlainTextEdit *memo, const QString &version,
                    const std::optional<QString> &base)
{
    const TakeIn taken = takeInLines(memo->toPlainText(), version, base);
    // With no edits the document is left untouched, so no empty undo step is added.
    if (taken.edits.isEmpty())
        return 0;
    // One edit block: the whole take-in is one step of the memo box's undo.
    QTextCursor cursor(memo->document());
    cursor.beginEditBlock();
    // Working from the last edit back, each replaced range lies after every edit still to come, so
    // their positions, counted in the old text, stay valid for edits listed front to back. Done
    // first, an insertion of 3 at 5 would push an edit at 20 to 23.
    for (auto edit = taken.edits.crbegin(); edit != taken.edits.crend(); ++edit) {
        cursor.setPosition(int(edit->position));
        cursor.setPosition(int(edit->position + edit->removed), QTextCursor::KeepAnchor);
        cursor.insertText(edit->inserted);
    }
    cursor.endEditBlock();
    return taken.conflicts;
}

} // namespace mbp
