#pragma once

#include "stored_file.h"

#include <QString>

#include <optional>

namespace mbp {

// What was typed into a memo and is not yet in its file, kept where nothing but this user
// reads it: in the state folder (${XDG_STATE_HOME:-~/.local/state}/mossbirchpad), under
// "journals/", in a folder of its own for each calendar folder, named after a hash of the
// calendar folder's absolute path and holding that path in its file "folder". So journals of
// two calendar folders never mix, and a sync engine that carries the calendar folder to other
// machines never carries a journal. Folders are made 0700 and files 0600 whatever the umask:
// memos are private notes. Each memo has at most one journal, "STEM.journal.txt" in UTF-8.
class MemoJournal {
public:
    // No journal: nothing is kept, nothing is found.
    MemoJournal() = default;
    // stateFolder: where the program keeps its state; calendarFolder: the memos' folder,
    // made absolute here.
    MemoJournal(const QString &stateFolder, const QString &calendarFolder);

    bool isSet() const { return !m_folder.isEmpty(); }
    // Where this calendar folder's journals lie; it may not exist yet.
    QString folder() const { return m_folder; }
    // The journal of the memo file called memoFileName (a path or a plain name).
    QString pathFor(const QString &memoFileName) const;

    // Replaces the memo's journal with text: a temporary file is written, synced and renamed
    // over it, and the folder is synced. Makes the folders it needs.
    FileStatus write(const QString &memoFileName, const QString &text) const;
    // What the memo's journal holds; nothing when there is none or it cannot be read.
    std::optional<QString> read(const QString &memoFileName) const;
    // Removes the memo's journal, if there is one.
    void remove(const QString &memoFileName) const;
    // Gives the memo's journal a numbered name of its own ("STEM.journal-2.txt" and on), so
    // that it stays a version of the memo and the next journal does not write over it.
    // Returns that name, or nothing when there was no journal or it could not be renamed.
    QString setAside(const QString &memoFileName) const;

private:
    FileStatus prepareFolder() const;

    QString m_calendarFolder;
    QString m_folder;
};

} // namespace mbp
