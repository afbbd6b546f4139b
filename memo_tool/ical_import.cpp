/*
 * Reads iCalendar bytes into day memos and a to-do memo. memosOfIcalendar parses with libical,
 * walks every VCALENDAR in file order and hands each VEVENT, VTODO and VJOURNAL to a Reader. The
 * Reader turns each into text, places it on its local day or days, expands repetitions only when
 * both bounds are given, and gathers warnings. finish joins the texts of each day with line breaks
 * in date order, and the undated to-dos into one to-do memo.
 */
#include "ical_import.h"
#include "memo_overview.h"

#include "memo_listing.h"

#include <QDateTime>
#include <QMap>
#include <QTimeZone>

#include <libical/ical.h>

#include <memory>

namespace mbp {

namespace {

// More repetitions than a day memo a day for a century and a half.
constexpr int MaxRepetitions = 60000;

// The calendar's years; libical reads others too.
bool inCalendar(QDate day)
{
    // An invalid date, such as one built from all-zero fields, is rejected along with years before
    // 100 and after 9999.
    return day.isValid() && day.year() >= 100 && day.year() <= 9999;
}

// A DATE or DATE-TIME as the user's local date and time: a floating time as it stands, a UTC
// time or one with a TZID converted to the local zone. No time for a DATE.
struct LocalMoment {
    QDate day;
    std::optional<QTime> time;
};

LocalMoment localMoment(icaltimetype t)
{
    // A DATE keeps its own day without any zone conversion, so an all-day memo never moves to a
    // neighbouring day.
    const QDate day(t.year, t.month, t.day);
    if (t.is_date)
        return {day, std::nullopt};
    const QTime time(t.hour, t.minute, t.second);
    const icaltimezone *zone = icaltime_get_timezone(t);
    // A floating time has neither a zone nor UTC, so it is taken as local time as it stands.
    if (!zone && !icaltime_is_utc(t))
        return {day, time};
    // A zoned time is brought to UTC first, so Qt only has to convert from UTC to the local zone:
    // 09:00 in a zone nine hours ahead becomes 00:00 UTC, then whatever the local offset makes it.
    if (!icaltime_is_utc(t))
        t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
    const QDateTime local = QDateTime(QDate(t.year, t.month, t.day),
                                      QTime(t.hour, t.minute, t.second), QTimeZone::utc())
                                .toLocalTime();
    return {local.date(), local.time()};
}

QString text(icalcomponent *component, icalproperty_kind kind)
{
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return QString();
    // Only SUMMARY and DESCRIPTION are asked for; their getters give unescaped text, and CR LF
    // becomes a plain line break.
    const char *unescaped = kind == ICAL_SUMMARY_PROPERTY ? icalproperty_get_summary(property)
                                                          : icalproperty_get_description(property);
    return QString::fromUtf8(unescaped ? unescaped : "")
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString memoText(icalcomponent *component)
{
    const QString summary = text(component, ICAL_SUMMARY_PROPERTY);
    const QString description = text(component, ICAL_DESCRIPTION_PROPERTY);
    if (description.isEmpty())
        return summary;
    // The summary is left out when it is blank or is the description's first line, as in memos the
    // export writes; otherwise it heads the description. Summary "Dentist" with description
    // "Dentist\nbring card" gives only the description.
    if (summary.trimmed().isEmpty() || firstLineOf(description) == summary.trimmed())
        return description;
    return summary + u'\n' + description;
}

QString name(icalcomponent *component)
{
    // Warnings name a component by its summary's first line in quotes, else by its UID, else by a
    // fixed phrase.
    const QString summary = firstLineOf(text(component, ICAL_SUMMARY_PROPERTY));
    if (!summary.isEmpty())
        return QStringLiteral("'%1'").arg(summary);
    const char *uid = icalcomponent_get_uid(component);
    return uid ? QString::fromUtf8(uid) : QStringLiteral("a component without a summary");
}

QString clock(QTime time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

class Reader {
public:
    Reader(QDate from, QDate to) : m_from(from), m_to(to) {}

    void read(icalcomponent *component);
    IcalendarMemos finish();

private:
    void add(QDate day, const QString &memo);
    bool wanted(QDate day) const
    {
        // An invalid bound leaves that side open.
        return (!m_from.isValid() || day >= m_from) && (!m_to.isValid() || day <= m_to);
    }

    QDate m_from, m_to;
    QMap<QDate, QStringList> m_days;
    QStringList m_todo;
    IcalendarMemos m_result;
};

void Reader::add(QDate day, const QString &memo)
{
    // The years are checked before the range, so a day outside the calendar's years is warned
    // about even when from and to would drop it.
    if (!inCalendar(day)) {
        m_result.warnings.append(QStringLiteral("%1 falls outside the years 100 to 9999")
                                     .arg(day.toString(Qt::ISODate)));
        return;
    }
    // A blank text adds nothing to the day.
    if (wanted(day) && !memo.trimmed().isEmpty())
        m_days[day].append(memo);
}

void Reader::read(icalcomponent *component)
{
    const icalcomponent_kind kind = icalcomponent_isa(component);
    const QString memo = memoText(component);

    icaltimetype start = icalcomponent_get_dtstart(component);
    if (kind == ICAL_VTODO_COMPONENT) {
        // For a to-do, DUE takes the place of DTSTART when it is present, so a to-do with a due
        // date becomes that day's memo.
        icalproperty *due = icalcomponent_get_first_property(component, ICAL_DUE_PROPERTY);
        if (due)
            start = icalproperty_get_due(due);
    }
    // An undated to-do joins the to-do memo and may carry the last closing day, the last such
    // property read winning; an undated event or journal is only warned about.
    if (icaltime_is_null_time(start)) {
        if (kind == ICAL_VTODO_COMPONENT) {
            if (!memo.trimmed().isEmpty())
                m_todo.append(memo);
            icalproperty *x = icalcomponent_get_first_property(component, ICAL_X_PROPERTY);
            for (; x; x = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
                if (qstrcmp(icalproperty_get_x_name(x), "X-MOSSBIRCHPAD-LAST-CLOSED") == 0)
                    m_result.todoLastClosed = QDate::fromString(
                        QString::fromLatin1(icalproperty_get_x(x)), QStringLiteral("yyyyMMdd"));
            }
        } else {
            m_result.warnings.append(QStringLiteral("%1 has no date").arg(name(component)));
        }
        return;
    }

    // The time, and how long it lasts, in front of the text; an all-day event spanning days
    // is the memo of each of them. A repetition lasts as long as the first time.
    const icaltimetype end =
        kind == ICAL_VEVENT_COMPONENT ? icalcomponent_get_dtend(component) : icaltime_null_time();
    // Only a VEVENT's DTEND gives a length; to-dos and journals take a single day and show at most
    // their start time.
    const bool hasEnd = !icaltime_is_null_time(end);
    const icaldurationtype length =
        hasEnd ? icaltime_subtract(end, start) : icaldurationtype_null_duration();
    const auto addAt = [&](icaltimetype at) {
        const LocalMoment begins = localMoment(at);
        QString prefix;
        int days = 1;
        if (hasEnd) {
            const LocalMoment ends = localMoment(icaltime_add(at, length));
            // An all-day start whose end falls on a later day puts the memo on each day up to the
            // exclusive end, at most 366: DTSTART 20240301 with DTEND 20240304 gives three days.
            if (!begins.time && ends.day > begins.day)
                days = int(std::min<qint64>(begins.day.daysTo(ends.day), 366));
            else if (begins.time && ends.time && ends.day == begins.day &&
                     *ends.time != *begins.time)
                prefix = clock(*begins.time) + u'-' + clock(*ends.time) + u' ';
        }
        // A timed start that got no range (no end, an end on another day or at the same time)
        // shows only its start, as "09:30 ".
        if (begins.time && prefix.isEmpty())
            prefix = clock(*begins.time) + u' ';
        for (int i = 0; i < days; ++i)
            add(begins.day.addDays(i), prefix + memo);
    };

    icalproperty *rule = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY);
    if (!rule) {
        addAt(start);
        return;
    }
    // Without both bounds the repetitions might not end, so only the first occurrence is taken,
    // with a warning.
    if (!m_from.isValid() || !m_to.isValid()) {
        m_result.warnings.append(
            QStringLiteral("%1 repeats; only its first day was taken: give --from and --to to "
                           "take its repetitions within them")
                .arg(name(component)));
        addAt(start);
        return;
    }
    QList<QDate> excluded;
    // Exclusions are compared by local day, so an excluded time removes every occurrence on that
    // day.
    for (icalproperty *ex = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY); ex;
         ex = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY))
        excluded.append(localMoment(icalproperty_get_exdate(ex)).day);
    // The iterator is freed on every way out of this function.
    std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator *)> occurrences(
        icalrecur_iterator_new(icalproperty_get_rrule(rule), start), icalrecur_iterator_free);
    if (!occurrences) {
        m_result.warnings.append(
            QStringLiteral("%1 repeats by a rule that cannot be read").arg(name(component)));
        return;
    }
    // A rule by the minute or second could still take millions of steps across the range.
    int steps = 0;
    for (icaltimetype next = icalrecur_iterator_next(occurrences.get());
         !icaltime_is_null_time(next); next = icalrecur_iterator_next(occurrences.get())) {
        const QDate day = localMoment(next).day;
        // Occurrences come in increasing order, so the first one past the upper bound ends the
        // walk; those before the lower bound are dropped later in add.
        if (!day.isValid() || day > m_to)
            break;
        // Excluded and out-of-range occurrences count as steps too, so this bounds the work done,
        // not the memos kept.
        if (++steps > MaxRepetitions) {
            m_result.warnings.append(
                QStringLiteral("%1 repeats more than %2 times; the rest was left out")
                    .arg(name(component))
                    .arg(MaxRepetitions));
            break;
        }
        if (excluded.contains(day))
            continue;
        addAt(next);
    }
}

IcalendarMemos Reader::finish()
{
    // The map iterates in date order, so days come out ascending, each day's texts joined by line
    // breaks in the order they were read.
    for (auto it = m_days.cbegin(); it != m_days.cend(); ++it)
        m_result.days.append({it.key(), it.value().join(u'\n')});
    if (!m_todo.isEmpty())
        m_result.todo = m_todo.join(u'\n');
    return m_result;
}

} // namespace

IcalendarMemos memosOfIcalendar(const QByteArray &ics, QDate from, QDate to)
{
    Reader reader(from, to);
    icalcomponent *root = icalparser_parse_string(ics.constData());
    // A failed parse or a root other than VCALENDAR or XROOT gives isCalendar false and no memos,
    // the root being freed first.
    if (!root || (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT &&
                  icalcomponent_isa(root) != ICAL_XROOT_COMPONENT)) {
        if (root)
            icalcomponent_free(root);
        IcalendarMemos nothing;
        nothing.isCalendar = false;
        return nothing;
    }
    // A file may hold one VCALENDAR, or several one after another.
    // In the file's order, which is the order of the texts on a day that has several.
    const auto readCalendar = [&reader](icalcomponent *calendar) {
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            // Other components, such as VTIMEZONE, are skipped.
            if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT ||
                kind == ICAL_VJOURNAL_COMPONENT)
                reader.read(c);
        }
    };
    // Several calendars one after another come wrapped in an XROOT; each VCALENDAR under it is
    // read in turn.
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
            readCalendar(c);
    } else {
        readCalendar(root);
    }
    // The Reader holds only texts and dates it copied out, so the tree can go before finish.
    icalcomponent_free(root);
    return reader.finish();
}

} // namespace mbp
