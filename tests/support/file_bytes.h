#pragma once

#include <QByteArray>
#include <QFile>
#include <QTest>

// The bytes of a stored file, exactly as they are on disk.
inline QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
}

// Puts a fixture on disk byte for byte, bypassing the program's own writer.
inline void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
