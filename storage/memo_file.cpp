#include "memo_file.h"

#include "cp932_codec.h"
#include "memo_versions.h"

#include <QDir>
#include <QFileInfo>

namespace mbp {

MemoFile::MemoFile(QString fileName, const MemoFolder &folder)
    : m_fileName(std::move(fileName)), m_path(folder.filePath(m_fileName))
{
}

ReadResult MemoFile::read(const QList<RecordTarget> &targets)
{
    // A sync engine replacing the file leaves its name missing for a moment; that is no
    // deletion, and an empty memo shown then would be saved over the engine's copy.
    waitForReplacementBySyncEngine(m_path);
    const ReadResult result = RecordFile::readRecord(m_path, targets);
    m_existed = result.fileError != FileError::Missing;
    m_loadError = result.fileError == FileError::Missing ? FileError::None : result.fileError;
    m_loadedBytes = result.bytes;
    m_unreadableBytes = !result.decodedCleanly;
    m_readOnly = m_existed && m_loadError == FileError::None && !mayReplace(m_path);
    return result;
}

void MemoFile::noteShown(const QString &memo, bool heldMore)
{
    m_loadedMemo = memo;
    m_heldMore = heldMore || m_unreadableBytes;
}

namespace {

// The text that stored bytes hold, with every line end made "\n" and none at the end (blank
// lines after the record hold nothing). Bytes that do not decode become U+FFFD, which the
// program's own bytes never hold: such a file never holds the same text.
QString storedText(QByteArrayView bytes)
{
    QString text = cp932::decode(bytes).text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Whether two stored forms hold the same text.
bool sameText(QByteArrayView a, QByteArrayView b)
{
    return a == b || storedText(a) == storedText(b);
}

} // namespace

bool MemoFile::holdsSameText(const QByteArray &bytes, qsizetype from,
                             const QList<RecordItem> &items)
{
    const QByteArrayView rest = QByteArrayView(bytes).sliced(std::min(from, bytes.size()));
    if (items.isEmpty())
        return rest.isEmpty();
    const WriteResult encoded = RecordFile::encodeRecord(items);
    return encoded.status == WriteResult::Status::Ok && sameText(rest, encoded.bytes);
}

SaveOutcome MemoFile::write(const QString &memo, const QList<RecordItem> &items,
                            const SaveConsent &consent)
{
    using Kind = SaveProblem::Kind;
    if (m_loadError != FileError::None)
        return std::nullopt; // never loaded, so never replaced

    const bool edited = isEdited(memo);
    if (m_readOnly) {
        if (!edited)
            return std::nullopt;
        return SaveProblem{Kind::CannotWrite, m_fileName, {}, FileError::NoPermission};
    }
    waitForReplacementBySyncEngine(m_path);
    const FileContents now = readStoredFile(m_path);
    const bool existsNow = now.status.error != FileError::Missing;
    if (existsNow && !now.status.ok()) {
        if (!edited)
            return std::nullopt;
        return SaveProblem{Kind::CannotWrite, m_fileName, now.status.systemText, now.status.error};
    }
    if (!existsNow && !folderExists(m_path)) {
        if (!edited)
            return std::nullopt;
        return SaveProblem{Kind::CannotWrite, m_fileName, {}, FileError::FolderGone};
    }

    const bool changed = existsNow != m_existed || now.bytes != m_loadedBytes;
    if (changed) {
        if (!edited)
            return std::nullopt; // the copy on screen is stale; the newer file stays
        const Kind kind = existsNow ? Kind::ChangedElsewhere : Kind::DeletedElsewhere;
        if (!consent.allows(kind))
            return SaveProblem{kind, m_fileName, {}};
        if (existsNow) {
            const QString copy = unusedSiblingName(m_path, QStringLiteral("conflict"));
            const SeenVersion nothing;
            const StoreStatus kept = replaceStoredFile(copy, now.bytes, &nothing);
            if (!kept.ok())
                return SaveProblem{Kind::CannotWrite, copy, kept.systemText, kept.error};
            m_commonBases.insert(QFileInfo(copy).fileName(), m_loadedMemo);
        }
    } else if (m_heldMore) {
        if (!edited)
            return std::nullopt; // nothing typed: leave what the window could not show
        const Kind kind = m_unreadableBytes ? Kind::UnreadableBytes : Kind::ExtraContent;
        if (!consent.allows(kind))
            return SaveProblem{kind, m_fileName, {}};
    }

    const WriteResult encoded = RecordFile::encodeRecord(
        items, consent.allows(Kind::Unencodable) ? RecordFile::Unencodable::Replace
                                                 : RecordFile::Unencodable::Refuse);
    if (encoded.status == WriteResult::Status::Unencodable)
        return SaveProblem{Kind::Unencodable, m_fileName, encoded.unencodable};
    if (encoded.status != WriteResult::Status::Ok)
        return SaveProblem{Kind::CannotWrite, m_fileName, encoded.error, FileError::Other};
    // A file the next opening would refuse would lock the user out of the memo.
    if (encoded.bytes.size() > MaxStoredFileSize)
        return SaveProblem{Kind::CannotWrite, m_fileName, {}, FileError::TooLarge};
    // Nothing typed and the file already holds this text, perhaps in other bytes: those stay
    // as they are until there is something to store.
    if (!edited && !changed && existsNow && sameText(now.bytes, encoded.bytes))
        return std::nullopt;

    const SeenVersion seen{existsNow, now.bytes};
    const StoreStatus stored = replaceStoredFile(m_path, encoded.bytes, &seen);
    if (stored.error == FileError::Changed)
        return SaveProblem{Kind::ChangedElsewhere, m_fileName, {}};
    if (!stored.ok()) {
        // Nothing typed and the file as it was: everything is on disk already.
        if (!edited && !changed)
            return std::nullopt;
        return SaveProblem{Kind::CannotWrite, m_fileName, stored.systemText, stored.error};
    }
    if (!stored.keptAside.isEmpty())
        m_commonBases.insert(QFileInfo(stored.keptAside).fileName(), m_loadedMemo);
    m_existed = true;
    m_loadedBytes = encoded.bytes;
    m_loadedMemo = memo;
    m_heldMore = false;
    m_unreadableBytes = false;
    if (!stored.keptAside.isEmpty())
        return SaveProblem{Kind::KeptAside, m_fileName, stored.keptAside};
    if (!stored.durable)
        return SaveProblem{Kind::NotDurable, m_fileName, stored.systemText};
    return std::nullopt;
}

QString MemoFile::writeRecovery(const QString &memo, const QString &fallbackFolder) const
{
    const QByteArray text = memo.toUtf8();
    const SeenVersion nothing;
    QString name = unusedSiblingName(m_path, QStringLiteral("recovered"), QStringLiteral("txt"));
    if (replaceStoredFile(name, text, &nothing).ok())
        return name;
    if (fallbackFolder.isEmpty() || !QDir().mkpath(fallbackFolder))
        return QString();
    name = unusedSiblingName(QDir(fallbackFolder).filePath(QFileInfo(m_fileName).fileName()),
                             QStringLiteral("recovered"), QStringLiteral("txt"));
    return replaceStoredFile(name, text, &nothing).ok() ? name : QString();
}

std::optional<QString> MemoFile::commonBaseOf(const QString &fileName) const
{
    const auto base = m_commonBases.constFind(QFileInfo(fileName).fileName());
    return base == m_commonBases.constEnd() ? std::nullopt : std::optional<QString>(*base);
}

QString MemoFile::fromStored(QString stored)
{
    return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

QString MemoFile::toStored(QString memo)
{
    return memo.replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace mbp
