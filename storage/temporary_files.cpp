#include "temporary_files.h"

#include "memo_folder.h"
#include "stored_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace mbp {

namespace {

// What the temporary copy of "name" is called while it is written: hidden, and named so that
// nothing else in the directory can be taken for one.
const QString TemporaryInfix = QStringLiteral(".saving-");

// Whether name is a temporary file of ours, ".name.saving-XXXXXX", of fileName when one is
// given. Matched by hand: a name filter would bring in the regular expression engine, half a
// megabyte of memory for a look at the directory.
bool isTemporary(const QString &name, const QString &fileName)
{
    const qsizetype infix = name.lastIndexOf(TemporaryInfix);
    if (!name.startsWith(QLatin1Char('.')) || infix < 2 ||
        name.size() != infix + TemporaryInfix.size() + 6)
        return false;
    if (!fileName.isEmpty() && QStringView(name).sliced(1, infix - 1) != fileName)
        return false;
    // mkostemp's six characters are letters and digits; anything else is not ours.
    const QStringView random = QStringView(name).right(6);
    return std::all_of(random.begin(), random.end(),
                       [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
}

} // namespace

QString temporaryPattern(const QString &fileName)
{
    return QLatin1Char('.') + fileName + TemporaryInfix;
}

// One pass over the directory's entries, looking only at the hidden ones: a folder of years of
// memos is thousands of names, and a list of them all (QDir::entryList) costs megabytes.
void removeTemporaries(const QString &directory, const QString &fileName)
{
    listFolder(directory, [&](const FolderEntry &entry) {
        if (!entry.name().startsWith('.') ||
            !isTemporary(QFile::decodeName(entry.name().toByteArray()), fileName))
            return;
        // Anything but a directory by such a name is a leftover, a dangling link too; a
        // directory is left alone (unlinkat refuses it).
        entry.remove();
    });
}

QString unusedSiblingName(const QString &fileName, const QString &tag, const QString &suffix)
{
    const QFileInfo info(fileName);
    const QString extension = suffix.isEmpty() ? info.suffix() : suffix;
    QString stem = info.fileName();
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    for (int n = 1;; ++n) {
        QString name = stem + QLatin1Char('.') + tag;
        if (n > 1)
            name += QLatin1Char('-') + QString::number(n);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        const QString path = info.dir().filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return info.path() == QStringLiteral(".") ? name : path;
    }
}

void removeStaleTemporaries(const QString &directory)
{
    removeTemporaries(directory);
}

} // namespace mbp
