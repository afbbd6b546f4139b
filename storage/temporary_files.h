#pragma once

#include <QString>

// The temporary copies a save writes next to a file before renaming them over it.
namespace mbp {

// The name a temporary copy of fileName starts with; mkostemp adds six characters.
QString temporaryPattern(const QString &fileName);

// Removes the temporary copies of fileName (of every file, when empty) that lie in directory:
// left by a save that a kill or a power cut interrupted.
void removeTemporaries(const QString &directory, const QString &fileName = {});

} // namespace mbp
