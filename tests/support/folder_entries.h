#pragma once

#include <QDir>
#include <QStringList>

// Every entry of the working directory, hidden ones, FIFOs and sockets included: what a test
// looks at to see that a save left nothing behind and took nothing away.
inline QStringList everything()
{
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
