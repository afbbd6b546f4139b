#include "ical_export.h"
#include "memo_overview.h"

#include "memo_listing.h"

#include <QCryptographicHash>

#include <libical/ical.h>

namespace mbp {

namespace {

// A DATE value written from the day's own fields: libical's date properties go through time_t
// and write 00000000 for any year after 3000.
icalproperty *dateProperty(icalproperty_kind kind, QDate day)
{
    icalproperty *property = icalproperty_new(kind);
    const QByteArray text =
        QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day()).toLatin1();
    icalproperty_set_value(property, icalvalue_new_from_string(ICAL_DATE_VALUE, text.constData()));
    return property;
}

// DTSTAMP: when the memo was last written, which keeps a second export of the same files
// byte for byte the same.
icaltimetype stampOf(const ArchivedMemo &memo)
{
    const qint64 seconds = memo.modified.isValid() ? memo.modified.toSecsSinceEpoch() : 0;
    return icaltime_from_timet_with_zone(time_t(seconds), 0, icaltimezone_get_utc_timezone());
}

void addTexts(icalcomponent *component, const ArchivedMemo &memo, const QByteArray &uid,
              QStringList &leftOut)
{
    bool removed = false;
    const QString text = icalendarText(memo.memo, &removed);
    if (removed)
        leftOut.append(memo.fileName);
    icalcomponent_add_property(component, icalproperty_new_uid(uid.constData()));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(stampOf(memo)));
    icalcomponent_add_property(component,
                               icalproperty_new_summary(firstLineOf(text).toUtf8().constData()));
    icalcomponent_add_property(component, icalproperty_new_description(text.toUtf8().constData()));
}

} // namespace

QString icalendarText(const QString &memo, bool *removed)
{
    QString text;
    text.reserve(memo.size());
    *removed = false;
    for (qsizetype i = 0; i < memo.size(); ++i) {
        const QChar c = memo[i];
        if (c == u'\r') {
            if (i + 1 < memo.size() && memo[i + 1] == u'\n')
                ++i;
            text += u'\n';
        } else if (c == u'\n' || c == u'\t' || c.category() != QChar::Other_Control) {
            text += c;
        } else {
            *removed = true;
        }
    }
    return text;
}

IcalendarExport icalendarOf(const MemoArchive &archive, const QString &folder)
{
    IcalendarExport result;
    const QByteArray folderKey =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);

    icalcomponent *calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar,
                               icalproperty_new_prodid("-//mossbirchpad//mossbirchpad-memos//JA"));
    icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));

    for (const ArchivedMemo &memo : archive.days) {
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        const QByteArray uid = memo.day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + '-' +
                               folderKey + "@mossbirchpad";
        addTexts(event, memo, uid, result.controlCharactersLeftOut);
        // All day: a date without a time, ending (exclusively) on the next day.
        icalcomponent_add_property(event, dateProperty(ICAL_DTSTART_PROPERTY, memo.day));
        // RFC 5545 3.6.1: without DTEND an all-day event lasts its day, as it must for the
        // last day of 9999, which has no next day to end on in four digits.
        if (memo.day.addDays(1).year() <= 9999)
            icalcomponent_add_property(event,
                                       dateProperty(ICAL_DTEND_PROPERTY, memo.day.addDays(1)));
        icalcomponent_add_component(calendar, event);
    }
    if (archive.todo) {
        icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
        addTexts(todo, *archive.todo, "todo-" + folderKey + "@mossbirchpad",
                 result.controlCharactersLeftOut);
        if (archive.todoLastClosed.isValid()) {
            const QDate day = archive.todoLastClosed;
            icalproperty *lastClosed = icalproperty_new_x(
                QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day())
                    .toLatin1()
                    .constData());
            icalproperty_set_x_name(lastClosed, "X-MOSSBIRCHPAD-LAST-CLOSED");
            icalcomponent_add_property(todo, lastClosed);
        }
        icalcomponent_add_component(calendar, todo);
    }

    char *text = icalcomponent_as_ical_string_r(calendar);
    result.bytes = QByteArray(text);
    icalmemory_free_buffer(text);
    icalcomponent_free(calendar);
    return result;
}

} // namespace mbp
