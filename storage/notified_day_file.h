#pragma once

#include <QDate>
#include <QString>

namespace mbp {

// The day today's memo was last told as a notification, for one calendar folder: kept in the
// user's state folder, not among the memos, so that no sync engine carries it to a machine
// that has not told it yet. One record line holding the date.
class NotifiedDayFile {
public:
    // stateFolder: the program's state folder (${XDG_STATE_HOME:-~/.local/state}/mossbirchpad);
    // calendarFolder: the absolute path of the folder the memos are in. Each calendar folder
    // has a folder of its own there, named by a hash of that path.
    NotifiedDayFile(const QString &stateFolder, const QString &calendarFolder);

    QString path() const { return m_path; }

    // The stored day; invalid when there is none or it cannot be read.
    QDate load() const;
    // Stores day, making the folders it needs; false when that failed.
    bool save(QDate day) const;

private:
    QString m_path;
};

} // namespace mbp
