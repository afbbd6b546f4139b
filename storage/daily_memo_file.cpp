#include "daily_memo_file.h"

#include "number_text.h"

namespace mbp {

DailyMemoFile::DailyMemoFile(int y, int m, int d)
    : MemoFile(fileNameFor(y, m, d)), m_title(title(y, m, d))
{
}

QString DailyMemoFile::fileNameFor(int y, int m, int d)
{
    return title(y, m, d) + QStringLiteral(".dat");
}

QString DailyMemoFile::title(int y, int m, int d)
{
    return blankLed(y) + QStringLiteral("年") + blankLed(m) + QStringLiteral("月") + blankLed(d) +
           QStringLiteral("日の予定");
}

QString DailyMemoFile::load()
{
    QString memo;
    read({&memo});
    return fromStored(memo);
}

SaveOutcome DailyMemoFile::save(const QString &memo, const SaveConsent &consent)
{
    return write({RecordItem(toStored(memo))}, consent);
}

} // namespace mbp
