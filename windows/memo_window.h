#pragma once

#include "memo_file.h"
#include "open_memo.h"
#include "save_question.h"
#include "version_viewer.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace mbp {

// What the memo windows share: the memo box showing an OpenMemo, which stores what is typed;
// a line that says when what is shown is not in the memo file; a save on every closing that
// asks the user when the memo cannot be stored as it stands; Ctrl+S and Ctrl+W.
class MemoWindow : public QWidget {
    Q_OBJECT
public:
    ~MemoWindow() override;

    // Saves without asking, for a program that is being ended: what cannot be stored as it
    // is goes to the journal (or to a recovery file next to the memo). Returns lines for the
    // user, one for each time that happened or a save told something. A second call keeps
    // nothing twice.
    QStringList saveForShutdown();
    // Counts the memo's other versions again, as when one arrived in the folder.
    void recountVersions();

Q_SIGNALS:
    // The memo was written to its file.
    void saved();

protected:
    // The memo box Text1, with its design text, at geometry in the client area; the reason a
    // memo is read-only is shown at reasonGeometry, the reason what is shown is not stored at
    // unstoredGeometry. What the memo file cannot take is kept in journal. The quiet saves
    // wait on timers (nullptr: the event loop's).
    MemoWindow(SaveAsker ask, const QString &designText, const QRect &geometry,
               const QRect &reasonGeometry, const QRect &unstoredGeometry, MemoJournal journal,
               TimerSource *timers);

    // The stored file the window shows, or nothing before it shows one.
    virtual MemoFile *memoFile() = 0;
    // One try at storing the memo box's text, with what the user has allowed so far.
    virtual SaveOutcome saveMemo(const QString &memo, const SaveConsent &consent) = 0;

    // Puts a loaded memo into the memo box; a file that could not be read is named instead,
    // and the box is read-only until another memo is loaded.
    void showLoaded(const QString &memo);
    // The memo file was loaded (shown by showLoaded, or left at the design contents).
    void takeUpLoaded();
    // Puts what an input method is composing into the memo box, as typed text.
    void commitComposition();

    // Saves, asking the user about each problem in turn. False when the user went back to
    // editing; true when the memo was saved or the user chose not to save it.
    bool saveAsking();

    // The line that tells of the memo's other versions, at geometry; laid out in a row or, in
    // a narrow place, one above the other. The versions are taken into the memo box.
    void showVersionsAt(const QRect &geometry, Qt::Orientation orientation, ReplaceAsker ask);

    bool Form_Unload();
    void closeEvent(QCloseEvent *event) override;

    QPlainTextEdit *m_text1;

private:
    void chooseWrapping();
    void showUnstored();

    void showVersionCount();
    void openVersions();
    void takeIn(const QString &text, bool replace);

    SaveAsker m_ask;
    ReplaceAsker m_askReplace;
    VersionLine *m_versionLine = nullptr;
    QPointer<VersionViewer> m_viewer; // belongs to the memo shown; closed when another comes
    EventLoopTimers m_ownTimers;
    OpenMemo m_memo;
    bool m_loading = false;
    QLabel *m_readOnlyReason;
    QLabel *m_unstoredLine;
};

} // namespace mbp
