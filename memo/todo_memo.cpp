#include "todo_memo.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

namespace mbp {

namespace {

const QString fileName = QStringLiteral("todo.dat");

// A stored value as the date field shows it: dates in the user's short date format.
QString asText(const RecordValue &value)
{
    if (const auto *date = std::get_if<QDate>(&value))
        return QLocale().toString(*date, QLocale::ShortFormat);
    if (const auto *number = std::get_if<double>(&value))
        return QLocale::c().toString(*number, 'g', 17);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return QString();
}

} // namespace

Todo::Todo(std::function<QDate()> today, SaveAsker ask)
    : MemoWindow(std::move(ask), QString(), QRect(8, 96, 329, 169)), m_today(std::move(today))
{
    setObjectName(QStringLiteral("Todo"));
    setGeometry(671, 30, 347, 275);

    auto *label1 = new QLabel(QStringLiteral("Memo"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont heading(QStringLiteral("ＭＳ Ｐゴシック"));
    heading.setPointSizeF(20.25);
    label1->setFont(heading);
    label1->setGeometry(138, 16, 70, 30);

    auto *label2 = new QLabel(QStringLiteral("Date of last entry"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(8, 48, 105, 25);

    m_text2 = new QLineEdit(QStringLiteral("2005/7/12"), this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setGeometry(8, 64, 169, 25);

    setTabOrder(m_text1, m_text2);
    m_text1->setFocus();
}

void Todo::Form_Load()
{
    RecordValue date;
    QString memo;
    const ReadResult read = RecordFile::readRecord(fileName, {&date, &memo});
    noteRead(read);
    // Both fields change only after a whole read, so a short file keeps the design contents.
    if (!read.ok)
        return;
    m_text2->setText(asText(date));
    showStoredMemo(memo);
}

bool Todo::Form_Unload()
{
    // The stored date is the day of the last closing; what was typed into the date field is
    // only shown, never saved.
    return save(fileName, {RecordItem(m_today()), RecordItem(storedMemo())});
}

} // namespace mbp
