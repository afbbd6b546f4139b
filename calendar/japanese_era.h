#pragma once

#include <QDate>
#include <QString>

#include <memory>

namespace mbp {

// The Japanese era of a date, as ICU's Japanese calendar names it: "令和8年", and "平成元年" for
// the first year of an era. Dates before Meiji get none: Japan counted its days by another
// calendar then, so an era put on a Gregorian date would mislead.
//
// ICU is set up on the first question, so a window that never asks pays nothing for it.
class JapaneseEra {
public:
    JapaneseEra();
    ~JapaneseEra();
    JapaneseEra(const JapaneseEra &) = delete;
    JapaneseEra &operator=(const JapaneseEra &) = delete;

    // "令和8年"; empty before Meiji, for an invalid date, or when ICU cannot answer.
    QString yearOf(QDate date);

private:
    struct Icu;
    std::unique_ptr<Icu> m_icu;
};

// "2026年12月（令和8年）". A month in which an era ends names both eras, the earlier first
// ("1989年1月（昭和64年・平成元年）"); a month before Meiji names none ("1867年5月").
QString monthWithEra(JapaneseEra &eras, int y, int m);

// "2026年12月24日（木） 令和8年"; before Meiji without the era ("1867年5月1日（水）").
QString dateWithEra(JapaneseEra &eras, QDate date);

} // namespace mbp
