#include "memo_listing.h"

namespace mbp {

namespace {

// "2026-12-24 (木) " is 16 columns wide on a terminal, where a kanji takes two.
constexpr int MemoColumn = 16;

QString entry(const QString &head, const QString &memo)
{
    QString text = head;
    const QString indent(MemoColumn, u' ');
    const QStringList lines = memo.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 && !lines[i].isEmpty())
            text += indent;
        text += lines[i];
        text += u'\n';
    }
    return text;
}

QString foldedForSearch(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace

QString listEntry(const ArchivedMemo &memo)
{
    static const char16_t weekdays[] = u"月火水木金土日";
    const QString head = memo.day.toString(QStringLiteral("yyyy-MM-dd (")) +
                         QChar(weekdays[memo.day.dayOfWeek() - 1]) + QStringLiteral(") ");
    return entry(head, memo.memo);
}

QString todoEntry(const ArchivedMemo &memo)
{
    return entry(QStringLiteral("ToDo").leftJustified(MemoColumn), memo.memo);
}

QString firstLine(const QString &memo)
{
    for (const QString &line : memo.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

bool holdsEveryWord(const QString &memo, const QStringList &words)
{
    const QString folded = foldedForSearch(memo);
    for (const QString &word : words)
        if (!folded.contains(foldedForSearch(word)))
            return false;
    return true;
}

} // namespace mbp
