#include "japanese_era.h"

#include "number_text.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace mbp {

struct JapaneseEra::Icu {
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::SimpleDateFormat> format;
    int32_t meiji = 0; // ICU's number of the Meiji era
};

namespace {

// Noon UTC of the day, as ICU counts time; the calendar is set to UTC too, so no time zone
// can move the day.
UDate noonOf(QDate date)
{
    constexpr qint64 UnixEpochJulianDay = 2440588;
    return double(date.toJulianDay() - UnixEpochJulianDay) * U_MILLIS_PER_DAY +
           U_MILLIS_PER_DAY / 2;
}

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

JapaneseEra::JapaneseEra() = default;
JapaneseEra::~JapaneseEra() = default;

QString JapaneseEra::yearOf(QDate date)
{
    if (!date.isValid())
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    if (!m_icu) {
        const icu::Locale japanese("ja_JP@calendar=japanese");
        auto icu = std::make_unique<Icu>();
        icu->calendar.reset(
            icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), japanese, status));
        // "jpanyear" numbers years as Japanese formatting does: the first year is 元年.
        icu->format = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString(u"Gy年"), icu::UnicodeString(u"y=jpanyear"), japanese, status);
        if (U_FAILURE(status) || !icu->calendar)
            return QString();
        icu->format->setCalendar(*icu->calendar);
        // 1 January 1873, the day Japan took up the Gregorian calendar, lies in Meiji.
        icu->calendar->setTime(noonOf(QDate(1873, 1, 1)), status);
        icu->meiji = icu->calendar->get(UCAL_ERA, status);
        if (U_FAILURE(status))
            return QString();
        m_icu = std::move(icu);
    }
    const UDate when = noonOf(date);
    m_icu->calendar->setTime(when, status);
    const int32_t era = m_icu->calendar->get(UCAL_ERA, status);
    if (U_FAILURE(status) || era < m_icu->meiji)
        return QString();
    icu::UnicodeString text;
    m_icu->format->format(when, text);
    return fromUnicode(text);
}

QString monthWithEra(JapaneseEra &eras, int y, int m)
{
    QString text = QStringLiteral("%1年%2月").arg(y).arg(m);
    const QDate first(y, m, 1);
    const QString atFirst = eras.yearOf(first);
    const QString atLast = eras.yearOf(first.addDays(first.daysInMonth() - 1));
    QString era = atFirst;
    if (era.isEmpty())
        era = atLast;
    else if (!atLast.isEmpty() && atLast != atFirst)
        era += u'・' + atLast;
    if (!era.isEmpty())
        text += u'（' + era + u'）';
    return text;
}

QString dateWithEra(JapaneseEra &eras, QDate date)
{
    QString text = QStringLiteral("%1年%2月%3日（")
                       .arg(date.year())
                       .arg(date.month())
                       .arg(date.day()) +
                   weekdayName(date.dayOfWeek()) + u'）';
    const QString era = eras.yearOf(date);
    if (!era.isEmpty())
        text += u' ' + era;
    return text;
}

} // namespace mbp
