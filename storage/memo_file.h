#pragma once

#include "record_file.h"
#include "save_problem.h"

namespace mbp {

// What the two memo files share: they remember what they loaded, so that a save never destroys
// stored text the window could not show without asking first.
class MemoFile {
public:
    QString fileName() const { return m_fileName; }

protected:
    explicit MemoFile(QString fileName) : m_fileName(std::move(fileName)) {}

    // Reads the targets from the file and notes what a later save would replace.
    ReadResult read(const QList<RecordTarget> &targets);
    // Replaces the file with items, unless a problem needs the user's consent first.
    SaveOutcome write(const QList<RecordItem> &items, const SaveConsent &consent);

    // The memo box keeps line breaks as "\n"; the files have always held CR LF.
    static QString fromStored(QString stored);
    static QString toStored(QString memo);

private:
    QString m_fileName;
    bool m_loadedUnreadable = false;
};

} // namespace mbp
