#pragma once

#include "stored_file.h"

#include <QList>
#include <QString>

#include <optional>

namespace mbp {

// Why a memo was not saved as it stands. The memo windows ask the user what to do about it.
struct SaveProblem {
    enum class Kind {
        UnreadableBytes,  // the file held bytes that could not be decoded; saving replaces them
        ExtraContent,     // the file held more than the window shows; saving replaces it
        ChangedElsewhere, // the file changed on disk since it was loaded
        DeletedElsewhere, // the file was deleted since it was loaded; saving makes it again
        Unencodable,      // the memo holds characters code page 932 cannot store
        CannotWrite,      // the file could not be created or written
        // Notices: the memo was saved, and the user is told something about it.
        KeptAside,  // another version arrived during the save; it was kept under detail
        NotDurable, // saved, but the folder could not be synced; detail: the system's words
    };
    Kind kind;
    QString fileName;
    // Unencodable: the characters that cannot be stored, each once. CannotWrite and
    // NotDurable: the system's own words for the failure. KeptAside: the other version's name.
    QString detail;
    FileError cause = FileError::None; // CannotWrite: what went wrong

    // Whether the memo is on disk and this only tells the user something.
    bool isNotice() const { return kind == Kind::KeptAside || kind == Kind::NotDurable; }
    // Whether the user may tell the save to go ahead: a file that cannot be written cannot be
    // forced.
    bool canSaveAnyway() const { return kind != Kind::CannotWrite && !isNotice(); }
};

// What the user allowed, one problem at a time, for one save.
class SaveConsent {
public:
    void allow(SaveProblem::Kind kind) { m_allowed.append(kind); }
    bool allows(SaveProblem::Kind kind) const { return m_allowed.contains(kind); }

private:
    QList<SaveProblem::Kind> m_allowed;
};

// Empty when the memo was saved, or when there was nothing that needed saving.
using SaveOutcome = std::optional<SaveProblem>;

} // namespace mbp
