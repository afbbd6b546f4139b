#pragma once

#include "memo_file.h"

#include <QDate>

#include <optional>

namespace mbp {

// "todo.dat": the day the to-do memo was last closed, and the memo.
class TodoFile : public MemoFile {
public:
    explicit TodoFile(const MemoFolder &folder);

    struct Contents {
        QString lastEntry; // the stored date in the user's short date format
        QString memo;      // with "\n" line breaks
    };

    // Nothing unless both fields were read: a missing or short file leaves the window's
    // design contents.
    std::optional<Contents> load();
    // Stores today as the day of the last entry, whatever the date field shows.
    SaveOutcome save(QDate today, const QString &memo, const SaveConsent &consent = {});
};

} // namespace mbp
