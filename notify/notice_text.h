#pragma once

#include <QDate>
#include <QString>

namespace mbp {

// "今日の予定 12月13日(日)": the heading of the notification of a day's memo.
QString noticeSummary(QDate day);

// What a notification shows of a memo: its lines from the first that holds text, blank lines
// and the blanks around each line dropped, cut to about 200 characters with "…". Empty for a
// memo that holds nothing but blanks: there is nothing to tell then.
QString noticeBody(const QString &memo);

} // namespace mbp
