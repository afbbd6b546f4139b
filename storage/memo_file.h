#pragma once

#include "memo_folder.h"
#include "record_file.h"
#include "save_problem.h"

#include <QHash>

#include <optional>

namespace mbp {

// What the two memo files share. They remember what they loaded, so that a save never
// destroys stored text the user has not seen:
// - a file that could not be read is never written;
// - a file that changed on disk since it was loaded is not overwritten by an untouched window,
//   and an edited one asks first (keeping the other text as a conflict copy if told to go on);
// - a file that held more than the window shows (undecodable bytes, more fields or lines,
//   anything whose text the window would not write back) is left alone by an untouched
//   window, and an edited one asks first. Text, not bytes: other line ends or another code
//   for the same character hold nothing more, and a save writes them in the program's form.
class MemoFile {
public:
    // The file's name, as messages show it.
    QString fileName() const { return m_fileName; }
    // Where the file is read and written: its name in the memos' folder.
    QString path() const { return m_path; }

    // Why the file could not be loaded; None when it was read or did not exist yet. A file
    // that could not be loaded is never written.
    FileError loadError() const { return m_loadError; }

    // Whether the file's mode forbids writing it: it is shown, but never replaced.
    bool isReadOnly() const { return m_readOnly; }

    // The memo box keeps line breaks as "\n"; the files have always held CR LF, and a file
    // edited elsewhere may hold LF or a lone CR.
    static QString fromStored(QString stored);
    static QString toStored(QString memo);

    // Whether memo differs from what was loaded or last saved.
    bool isEdited(const QString &memo) const { return memo != m_loadedMemo; }

    // Keeps memo, which could not be stored, in a UTF-8 file whose name says what it is: next
    // to the stored one, or in fallbackFolder (made if need be) where that cannot be written.
    // Returns that name, or nothing when even that failed.
    QString writeRecovery(const QString &memo, const QString &fallbackFolder = {}) const;

    // The memo that both the window's text and the version fileName grew from, for the
    // conflict copies this file's saves kept: what was loaded before the file changed.
    std::optional<QString> commonBaseOf(const QString &fileName) const;

protected:
    MemoFile(QString fileName, const MemoFolder &folder);

    ReadResult read(const QList<RecordTarget> &targets);
    // Tells what the window now shows of the file just read (memo, "\n" line breaks) and
    // whether the file held more than that.
    void noteShown(const QString &memo, bool heldMore);
    // Whether bytes, from byte `from` on, hold the text that writing items would give: the
    // same characters, whatever their line ends (CR LF, LF, CR, none at the very end) or which
    // of the code page's codes for one character they use.
    static bool holdsSameText(const QByteArray &bytes, qsizetype from,
                              const QList<RecordItem> &items);

    // Stores items, the window's memo in stored form, unless a problem needs the user's
    // consent first; memo is the text as the window shows it.
    SaveOutcome write(const QString &memo, const QList<RecordItem> &items,
                      const SaveConsent &consent);


private:
    QString m_fileName;
    QString m_path; // where the file is read and written
    FileError m_loadError = FileError::None;
    bool m_existed = false;
    QByteArray m_loadedBytes; // the file as it was loaded or last saved
    QString m_loadedMemo;     // what the window showed of it
    bool m_heldMore = false;
    bool m_unreadableBytes = false;
    bool m_readOnly = false;
    QHash<QString, QString> m_commonBases; // by a conflict copy's name in the folder
};

} // namespace mbp
