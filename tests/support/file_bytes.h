#pragma once

#include <QByteArray>
#include <QFile>
#include <QTest>

#include "require.h"

// The bytes of a stored file, exactly as they are on disk.
inline QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
}

// Puts a fixture on disk byte for byte, bypassing the program's own writer. A failure is
// recorded here with its cause; the caller stops on it: MBP_REQUIRE(writeBytes(...)).
inline bool writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    const bool opened = file.open(QIODevice::WriteOnly);
    if (!QTest::qVerify(opened, "file.open(QIODevice::WriteOnly)",
                        qPrintable(fileName + QStringLiteral(": ") + file.errorString()), __FILE__,
                        __LINE__))
        return false;
    return QTest::qCompare(file.write(bytes), bytes.size(), "file.write(bytes)", "bytes.size()",
                           __FILE__, __LINE__);
}
