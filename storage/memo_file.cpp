#include "memo_file.h"

namespace mbp {

ReadResult MemoFile::read(const QList<RecordTarget> &targets)
{
    const ReadResult result = RecordFile::readRecord(m_fileName, targets);
    m_loadedUnreadable = !result.decodedCleanly;
    return result;
}

SaveOutcome MemoFile::write(const QList<RecordItem> &items, const SaveConsent &consent)
{
    using Kind = SaveProblem::Kind;
    if (m_loadedUnreadable && !consent.allows(Kind::UnreadableBytes))
        return SaveProblem{Kind::UnreadableBytes, m_fileName, {}};

    const RecordFile::Unencodable mode = consent.allows(Kind::Unencodable)
                                             ? RecordFile::Unencodable::Replace
                                             : RecordFile::Unencodable::Refuse;
    const WriteResult result = RecordFile::writeRecord(m_fileName, items, mode);
    switch (result.status) {
    case WriteResult::Status::Ok:
        m_loadedUnreadable = false; // what is on disk now is what the window shows
        return std::nullopt;
    case WriteResult::Status::Unencodable:
        return SaveProblem{Kind::Unencodable, m_fileName, result.unencodable};
    case WriteResult::Status::Failed:
        break;
    }
    return SaveProblem{Kind::CannotWrite, m_fileName, result.error};
}

QString MemoFile::fromStored(QString stored)
{
    return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString MemoFile::toStored(QString memo)
{
    return memo.replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace mbp
