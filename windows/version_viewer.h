#pragma once

#include "memo_versions.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace mbp {

// Asked before a version replaces the memo on screen; true lets it.
using ReplaceAsker = std::function<bool(QWidget *parent)>;
bool askReplaceWithMessageBox(QWidget *parent);

// A memo window's line 「別の版があります（N 件）」 with a button that opens the versions; it
// stays hidden while the memo has no other version.
class VersionLine : public QWidget {
    Q_OBJECT
public:
    explicit VersionLine(Qt::Orientation orientation, QWidget *parent);

    // Counts the versions of the memo file memoFileName anew, with its journal in
    // journalFolder; empty: no memo shown.
    void recount(const QString &memoFileName, const QString &journalFolder = {});
    int count() const { return m_count; }

Q_SIGNALS:
    void openRequested();

private:
    QLabel *m_text;
    QPushButton *m_open;
    int m_count = 0;
};

// The other versions of one memo, each read-only with its file's time; one of them can be
// taken into the memo, at its end or in its place, or moved to the trash.
class VersionViewer : public QDialog {
    Q_OBJECT
public:
    VersionViewer(const QString &memoFileName, bool canTakeIn, QWidget *parent,
                  ReplaceAsker askReplace = askReplaceWithMessageBox,
                  const QString &journalFolder = {});

Q_SIGNALS:
    void appendRequested(const QString &text);
    void replaceRequested(const QString &text);
    // A version went to the trash.
    void versionsChanged();

private:
    void reload();
    void showVersion(int row);
    void moveToTrash();

    QString m_memoFileName;
    QString m_journalFolder;
    bool m_canTakeIn;
    ReplaceAsker m_askReplace;
    QList<MemoVersion> m_versions;
    QListWidget *m_list;
    QLabel *m_about;
    QPlainTextEdit *m_text;
    QPushButton *m_append;
    QPushButton *m_replace;
    QPushButton *m_trash;
};

// What a version is, in the user's words.
QString describeVersionKind(VersionKind kind);

} // namespace mbp
