#include "version_viewer.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace mbp {

namespace {

QString timeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace

bool askReplaceWithMessageBox(QWidget *parent)
{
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
    case VersionKind::Journal:
        return QStringLiteral("入力したまま保存されていなかった内容");
    }
    return QString();
}

VersionLine::VersionLine(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("versionLine"));
    auto *layout = new QBoxLayout(
        orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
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

void VersionLine::recount(const QString &memoFileName, const QString &journalFolder)
{
    m_count = memoFileName.isEmpty() ? 0 : int(findVersions(memoFileName, journalFolder).size());
    m_text->setText(QStringLiteral("別の版があります（%1 件）").arg(m_count));
    setVisible(m_count > 0);
}

VersionViewer::VersionViewer(const QString &memoFileName, bool canTakeIn, QWidget *parent,
                             ReplaceAsker askReplace, const QString &journalFolder)
    : QDialog(parent), m_memoFileName(memoFileName), m_journalFolder(journalFolder),
      m_canTakeIn(canTakeIn), m_askReplace(std::move(askReplace))
{
    setObjectName(QStringLiteral("VersionViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("別の版"));
    resize(420, 360);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("versions"));
    m_about = new QLabel(this);
    m_about->setObjectName(QStringLiteral("versionFile"));
    m_about->setWordWrap(true);
    m_about->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("versionText"));
    m_text->setReadOnly(true);

    m_append = new QPushButton(QStringLiteral("メモの末尾に追加(&A)"), this);
    m_append->setObjectName(QStringLiteral("appendVersion"));
    m_replace = new QPushButton(QStringLiteral("メモと置き換え(&R)…"), this);
    m_replace->setObjectName(QStringLiteral("replaceWithVersion"));
    m_trash = new QPushButton(QStringLiteral("ごみ箱へ(&D)"), this);
    m_trash->setObjectName(QStringLiteral("trashVersion"));
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    for (QPushButton *b : {m_append, m_replace, m_trash, close})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_append);
    buttons->addWidget(m_replace);
    buttons->addWidget(m_trash);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_about);
    layout->addWidget(m_text, 3);
    layout->addLayout(buttons);

    connect(m_list, &QListWidget::currentRowChanged, this, &VersionViewer::showVersion);
    connect(m_append, &QPushButton::clicked, this,
            [this] { Q_EMIT appendRequested(m_text->toPlainText()); });
    connect(m_replace, &QPushButton::clicked, this, [this] {
        if (m_askReplace(this))
            Q_EMIT replaceRequested(m_text->toPlainText());
    });
    connect(m_trash, &QPushButton::clicked, this, &VersionViewer::moveToTrash);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    reload();
}

void VersionViewer::reload()
{
    m_versions = findVersions(m_memoFileName, m_journalFolder);
    m_list->clear();
    for (const MemoVersion &v : m_versions)
        m_list->addItem(timeText(v.modified) + QStringLiteral("  ") + describeVersionKind(v.kind));
    if (m_versions.isEmpty())
        showVersion(-1);
    else
        m_list->setCurrentRow(0);
}

void VersionViewer::showVersion(int row)
{
    const bool shown = row >= 0 && row < m_versions.size();
    bool readable = false;
    if (shown) {
        const MemoVersion &v = m_versions.at(row);
        const VersionText read = readVersion(v);
        readable = read.status.ok();
        m_text->setPlainText(readable ? read.text
                                      : QStringLiteral("読めませんでした: %1").arg(read.status.systemText));
        QString about = QStringLiteral("%1\n%2 に保存").arg(QFileInfo(v.fileName).fileName(),
                                                             timeText(v.modified));
        if (readable && !read.clean)
            about += QStringLiteral("（読めない文字は「\uFFFD」で示しています）");
        m_about->setText(about);
    } else {
        m_text->clear();
        m_about->setText(QStringLiteral("別の版はありません。"));
    }
    m_append->setEnabled(readable && m_canTakeIn);
    m_replace->setEnabled(readable && m_canTakeIn);
    m_trash->setEnabled(shown);
}

void VersionViewer::moveToTrash()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_versions.size())
        return;
    const FileStatus moved = moveVersionToTrash(m_versions.at(row));
    if (!moved.ok())
        QMessageBox::warning(this, QStringLiteral("別の版"),
                             QStringLiteral("ごみ箱に移せませんでした。ファイルはそのまま残っています。\n%1")
                                 .arg(moved.systemText));
    reload();
    Q_EMIT versionsChanged();
}

} // namespace mbp
