#pragma once

#include "memo_folder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The file name of the day memo of y-m-d.
inline QString memoOf(int y, int m, int d)
{
    return mbp::MemoFolder::dayMemoName(y, m, d);
}

// Bytes this process has read through read() and its kind so far: a test takes it before and
// after a look at the folder to see how much of the memos was read.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
