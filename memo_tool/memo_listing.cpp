#include "memo_listing.h"

#include "number_text.h"

#include <utility>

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

// Code page 932 stores each of these pairs under one code, so a memo typed with one of them
// reads back with the other; NFKC joins neither. The first of each pair becomes the second,
// which NFKC then folds further where it can (～ to ~, － to -).
constexpr std::pair<char16_t, char16_t> StoredAlike[] = {
    {u'〜', u'～'}, // U+301C, U+FF5E
    {u'‖', u'∥'},   // U+2016, U+2225
    {u'−', u'－'},  // U+2212, U+FF0D
    {u'―', u'—'},   // U+2015, U+2014
    {u'¢', u'￠'},  // U+00A2, U+FFE0
    {u'£', u'￡'},  // U+00A3, U+FFE1
    {u'¬', u'￢'},  // U+00AC, U+FFE2
};

QString foldedForSearch(QString text)
{
    for (const auto &[typed, stored] : StoredAlike)
        text.replace(QChar(typed), QChar(stored));
    return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace

QString listEntry(const ArchivedMemo &memo)
{
    const QString head = memo.day.toString(QStringLiteral("yyyy-MM-dd (")) +
                         weekdayName(memo.day.dayOfWeek()) + QStringLiteral(") ");
    return entry(head, memo.memo);
}

QString todoEntry(const ArchivedMemo &memo)
{
    return entry(QStringLiteral("ToDo").leftJustified(MemoColumn), memo.memo);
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
