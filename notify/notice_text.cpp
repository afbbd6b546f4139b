#include "notice_text.h"

#include "number_text.h"

#include <QStringList>

namespace mbp {

namespace {

// Enough for a few lines in a notification bubble; the rest is a click away.
constexpr qsizetype BodyLength = 200;

} // namespace

QString noticeSummary(QDate day)
{
    return QStringLiteral("今日の予定 %1月%2日(").arg(day.month()).arg(day.day()) +
           weekdayName(day.dayOfWeek()) + u')';
}

QString noticeBody(const QString &memo)
{
    QStringList lines;
    qsizetype length = 0;
    for (const QString &line : memo.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        lines.append(trimmed);
        length += trimmed.size() + 1;
        if (length > BodyLength)
            break;
    }
    QString body = lines.join(u'\n');
    if (body.size() > BodyLength) {
        qsizetype cut = BodyLength - 1;
        // Never half of a character outside the Basic Multilingual Plane.
        if (body[cut - 1].isHighSurrogate())
            --cut;
        body = body.left(cut) + u'…';
    }
    return body;
}

} // namespace mbp
