/*
 * Keeps one calendar folder's last notified day as a single date field in a record file under the
 * state folder, in a subfolder named from that calendar folder's path.
 */
#include "notified_day_file.h"

#include "record_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mbp {

NotifiedDayFile::NotifiedDayFile(const QString &stateFolder, const QString &calendarFolder)
{
    // The first 32 hex digits of the SHA-256 of the encoded path name the subfolder.
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(calendarFolder), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    m_path = QDir(stateFolder).filePath(QString::fromLatin1(key) + QStringLiteral("/notified-day"));
}

QDate NotifiedDayFile::load() const
{
    RecordValue day;
    if (!RecordFile::readRecord(m_path, {&day}).ok())
        return QDate();
    // A field that is empty, a number or text leaves no date here, so load gives an invalid date.
    const QDate *date = std::get_if<QDate>(&day);
    return date ? *date : QDate();
}

bool NotifiedDayFile::save(QDate day) const
{
    // The subfolder is made before the write; a failure of either gives false.
    return QDir().mkpath(QFileInfo(m_path).absolutePath()) &&
           RecordFile::writeRecord(m_path, {RecordItem(day)}).ok();
}

} // namespace mbp
