#pragma once

#include "memo_file.h"

namespace mbp {

// The memo of one day: one text item in the file named after the day's memo title.
class DailyMemoFile : public MemoFile {
public:
    DailyMemoFile(int y, int m, int d, const MemoFolder &folder);

    // " 2005年 7月 12日の予定": the heading of a day's memo; with ".dat" its file name.
    static QString title(int y, int m, int d);
    QString title() const { return m_title; }

    // The stored memo, with "\n" line breaks; empty when the file is missing or could not be
    // read (loadError() says why).
    QString load();
    SaveOutcome save(const QString &memo, const SaveConsent &consent = {});

private:
    QString m_title;
};

} // namespace mbp
