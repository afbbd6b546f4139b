#pragma once

#include "other_versions.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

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

    // Shows how many other versions the memo has.
    void setCount(int count);
    int count() const { return m_count; }

    // Where the line's place overlaps reason's (a read-only memo's reason), the two share it
    // while both show: the reason on the left, the line's count above its button on the
    // right. Called after each recount; each goes back to its own place once alone.
    void shareRowWith(QWidget *reason);

Q_SIGNALS:
    void openRequested();

private:
    QBoxLayout *m_layout;
    QBoxLayout::Direction m_direction;
    QLabel *m_text;
    QPushButton *m_open;
    int m_count = 0;
    std::optional<QRect> m_home;
    std::optional<QRect> m_reasonHome;
};

// The other versions of one memo, each with its file's time and shown line by line against
// the memo box: a line only in the version begins with "+ ", one only in the memo with "- ".
// One of them can be taken into the memo (its lines the memo lacks, see takeInLines), put in
// the memo's place, or moved to the trash.
class VersionViewer : public QDialog {
    Q_OBJECT
public:
    // versions: the open memo's, which the viewer shows and follows. memo: the memo box the
    // versions are set against and taken into, unless it is read-only.
    VersionViewer(OtherVersions &versions, QPlainTextEdit *memo, QWidget *parent,
                  ReplaceAsker askReplace = askReplaceWithMessageBox);

Q_SIGNALS:
    void replaceRequested(const QString &text);

private:
    void reload();
    void showVersion(int row);
    void showDiff();
    void takeIn();
    void moveToTrash();
    void tell(const QString &outcome);

    QPointer<OtherVersions> m_versions; // the memo window's; it may go first while both close
    QPointer<QPlainTextEdit> m_memo;
    ReplaceAsker m_askReplace;
    std::optional<QString> m_shownText; // the version shown, when it could be read
    QStringList m_listed; // the versions' file names, row by row, as the list shows them
    QString m_aboutFile;
    QTimer *m_memoTyped;
    QListWidget *m_list;
    QLabel *m_about;
    QLabel *m_outcome;
    QPlainTextEdit *m_text;
    QPushButton *m_takeIn;
    QPushButton *m_replace;
    QPushButton *m_trash;
};

// Brings the lines of version that the memo box lacks into it, in one step that Ctrl+Z in the
// box takes back; returns the number of places both changed, which are marked in the text.
int takeVersionInto(QPlainTextEdit *memo, const QString &version,
                    const std::optional<QString> &base = std::nullopt);

// What a version is, in the user's words.
QString describeVersionKind(VersionKind kind);

} // namespace mbp
