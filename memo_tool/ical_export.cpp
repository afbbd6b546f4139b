#include "ical_export.h"

#include "memo_listing.h"

#include <QCryptographicHash>

#include <libical/ical.h>

namespace mbp {

namespace {

icaltimetype dateOf(QDate day)
{
    icaltimetype date = icaltime_null_date();
    date.year = day.year();
    date.month = day.month();
    date.day = day.day();
    return date;
}

// DTSTAMP: when the memo was last written, which keeps a second export of the same files
// byte for byte the same.
icaltimetype stampOf(const ArchivedMemo &memo)
{
    const qint64 seconds = memo.modified.isValid() ? memo.modified.toSecsSinceEpoch() : 0;
    return icaltime_from_timet_with_zone(time_t(seconds), 0, icaltimezone_get_utc_timezone());
}

void addTexts(icalcomponent *component, const ArchivedMemo &memo, const QByteArray &uid)
{
    icalcomponent_add_property(component, icalproperty_new_uid(uid.constData()));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(stampOf(memo)));
    icalcomponent_add_property(component,
                               icalproperty_new_summary(firstLine(memo.memo).toUtf8().constData()));
    icalcomponent_add_property(component,
                               icalproperty_new_description(memo.memo.toUtf8().constData()));
}

} // namespace

QByteArray icalendarOf(const MemoArchive &archive, const QString &folder)
{
    const QByteArray folderKey =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);

    icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar,
                               icalproperty_new_prodid("-//mossbirchpad//mossbirchpad-memos//JA"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));

    for (const ArchivedMemo &memo : archive.days) {
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        const QByteArray uid =
            memo.day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + '-' + folderKey +
            "@mossbirchpad";
        addTexts(event, memo, uid);
        // All day: a date without a time, ending (exclusively) on the next day.
        icalcomponent_add_property(event, icalproperty_new_dtstart(dateOf(memo.day)));
        icalcomponent_add_property(event, icalproperty_new_dtend(dateOf(memo.day.addDays(1))));
        icalcomponent_add_component(calendar, event);
    }
    if (archive.todo) {
        icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
        addTexts(todo, *archive.todo, "todo-" + folderKey + "@mossbirchpad");
        icalcomponent_add_component(calendar, todo);
    }

    char *text = icalcomponent_as_ical_string_r(calendar);
    QByteArray bytes(text);
    icalmemory_free_buffer(text);
    icalcomponent_free(calendar);
    return bytes;
}

} // namespace mbp
