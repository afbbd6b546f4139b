#pragma once

#include "memo_file.h"
#include "memo_journal.h"
#include "other_versions.h"
#include "save_choice.h"
#include "timer_source.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace mbp {

// The memo a window shows: the file it was loaded from, what is typed, whether that is stored,
// the questions a save needs answered, and what a quit does.
//
// Typed text reaches the disk 2 s after the typing pauses, and at the latest 5 s after the
// first keystroke not yet on disk, however long the typing goes on. Where the memo file can
// take it, it goes there; where it cannot (changed elsewhere, a character code page 932
// cannot hold, the folder gone, the disk full or read-only), it goes to the memo's journal,
// and the memo says why until the user settles it: a crash or a kill costs at most those
// seconds in every state. No question is ever asked from a timer.
class OpenMemo : public QObject {
    Q_OBJECT
public:
    // Stores the memo as its file needs, with what the user has allowed so far.
    using Store = std::function<SaveOutcome(const QString &memo, const SaveConsent &consent)>;
    // Asks the user about a save that did not go through.
    using Asker = std::function<SaveChoice(const SaveProblem &problem)>;
    // What the window shows now.
    using Text = std::function<QString()>;

    // Typed text reaches the disk this long after the typing stops,
    static constexpr std::chrono::milliseconds QuietSaveDelay{2000};
    // and at the latest this long after the first keystroke not yet on disk.
    static constexpr std::chrono::milliseconds LatestSaveDelay{5000};

    OpenMemo(TimerSource &timers, MemoJournal journal, Text text);
    ~OpenMemo() override;

    // Takes up the memo just loaded into file, which stays the caller's and must outlive
    // the next open(). A journal of it that holds the file's text is done with and removed;
    // one that holds other text stays, as a version of the memo, under a name of its own.
    void open(MemoFile *file, Store store);
    MemoFile *file() const { return m_file; }
    const MemoJournal &journal() const { return m_journal; }
    // The memo's other versions; the journal that holds what is typed now is not one of them.
    OtherVersions &versions() { return m_versions; }

    // The text was typed into (or changed as typing changes it).
    void edited();

    // Saves now, asking about each problem in turn. False when the user went back to
    // editing; true when the memo was saved or the user chose not to save it.
    bool settle(const Asker &ask);

    // What a quit has to tell about one memo.
    struct QuitNote {
        SaveProblem problem;
        // Where the memo went that its file could not take; empty when nowhere. Nothing for a
        // notice: the memo is in its file.
        std::optional<QString> keptIn;
    };
    // Stores without asking, for a program being ended: what the memo file cannot take goes
    // to the journal (or, failing that, to a recovery file next to the memo). A note for each
    // time that happened or a save told something; a second call keeps nothing twice.
    QList<QuitNote> storeForQuit();

    // Why what is shown is not in the memo file, while it is not and the user has not
    // settled it.
    const std::optional<SaveProblem> &unstored() const { return m_unstored; }
    // Whether what is shown is kept in the journal meanwhile.
    bool isJournaled() const { return m_journaled; }

Q_SIGNALS:
    // The memo was written to its file.
    void saved();
    // unstored() or isJournaled() changed.
    void unstoredChanged();

private:
    void storeQuietly();
    void stopTimers();
    // What the journal kept before: done with once the file holds it, else a version.
    void takeUpJournals();
    void storedInFile();
    void keepInJournal(const QString &memo, const SaveProblem &problem);
    void setUnstored(std::optional<SaveProblem> problem, bool journaled);

    MemoJournal m_journal;
    OtherVersions m_versions;
    Text m_text;
    MemoFile *m_file = nullptr;
    Store m_store;
    std::unique_ptr<Timer> m_quietSave;  // started again by every keystroke
    std::unique_ptr<Timer> m_latestSave; // started by the first keystroke not yet on disk
    std::optional<SaveProblem> m_unstored;
    bool m_journaled = false;
    // What a quiet save had to tell: shown when the user next saves.
    std::optional<SaveProblem> m_untold;
    std::optional<QString> m_keptForQuit; // the memo storeForQuit dealt with
};

} // namespace mbp
