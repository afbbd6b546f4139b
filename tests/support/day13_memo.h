#pragma once

#include "memo_folder.h"

#include <QByteArray>
#include <QString>

// 13 December 2026, the day most cases use.
inline const QString Day13 = mbp::MemoFolder::dayMemoName(2026, 12, 13);

// A record line in code page 932, as the program stores a memo: 予定 is 0x97 0x5C 0x92 0xE8.
inline const QByteArray StoredYotei = "\"\x97\x5C\x92\xE8\"\r\n";
