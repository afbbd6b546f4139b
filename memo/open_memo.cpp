#include "open_memo.h"

#include "memo_versions.h"

#include <QFile>

namespace mbp {

OpenMemo::OpenMemo(TimerSource &timers, MemoJournal journal, Text text)
    : m_journal(std::move(journal)), m_text(std::move(text)),
      m_quietSave(timers.makeTimer(QuietSaveDelay, [this] { storeQuietly(); })),
      m_latestSave(timers.makeTimer(LatestSaveDelay, [this] { storeQuietly(); }))
{
    // A save over a file changed elsewhere keeps the other text as a version.
    connect(this, &OpenMemo::saved, &m_versions, &OtherVersions::refresh);
}

OpenMemo::~OpenMemo() = default;

void OpenMemo::open(MemoFile *file, Store store)
{
    stopTimers();
    m_file = file;
    m_store = std::move(store);
    m_untold.reset();
    setUnstored(std::nullopt, false);
    if (m_file && m_file->loadError() == FileError::None && m_journal.isSet())
        takeUpJournals();
    m_versions.follow(m_file, m_journal);
}

void OpenMemo::takeUpJournals()
{
    if (const std::optional<QString> kept = m_journal.read(m_file->path())) {
        if (!m_file->isEdited(*kept))
            m_journal.remove(m_file->path()); // the file holds it
        else
            m_journal.setAside(m_file->path());
    }
    // Journals set aside before are done with once the file holds their text, as when one was
    // taken into the memo.
    for (const MemoVersion &version : findVersions(m_file->path(), m_journal.folder())) {
        if (version.kind != VersionKind::Journal)
            continue;
        const VersionText kept = readVersion(version);
        if (kept.status.ok() && kept.clean && !m_file->isEdited(kept.text))
            QFile::remove(version.fileName);
    }
}

void OpenMemo::edited()
{
    m_quietSave->start();
    if (!m_latestSave->isActive())
        m_latestSave->start();
}

void OpenMemo::stopTimers()
{
    m_quietSave->stop();
    m_latestSave->stop();
}

void OpenMemo::storedInFile()
{
    if (m_file)
        m_journal.remove(m_file->path());
    setUnstored(std::nullopt, false);
    m_versions.setLiveJournal({});
}

void OpenMemo::keepInJournal(const QString &memo, const SaveProblem &problem)
{
    const bool journaled = m_file && m_journal.write(m_file->path(), memo).ok();
    setUnstored(problem, journaled);
    if (journaled)
        m_versions.setLiveJournal(m_journal.pathFor(m_file->path()));
}

void OpenMemo::setUnstored(std::optional<SaveProblem> problem, bool journaled)
{
    const bool same =
        m_journaled == journaled && m_unstored.has_value() == problem.has_value() &&
        (!problem || (problem->kind == m_unstored->kind && problem->detail == m_unstored->detail &&
                      problem->cause == m_unstored->cause));
    m_unstored = std::move(problem);
    m_journaled = journaled;
    if (!same)
        Q_EMIT unstoredChanged();
}

void OpenMemo::storeQuietly()
{
    stopTimers();
    if (!m_file)
        return;
    const QString memo = m_text();
    if (!m_file->isEdited(memo)) {
        storedInFile(); // typed and taken back: the file holds it
        return;
    }
    // Only what can be stored as it is, over nothing the user has not seen; the rest goes to
    // the journal until the user settles it.
    const SaveOutcome problem = m_store(memo, {});
    if (problem && !problem->isNotice()) {
        keepInJournal(memo, *problem);
        return;
    }
    if (problem)
        m_untold = problem;
    storedInFile();
    Q_EMIT saved();
}

bool OpenMemo::settle(const Asker &ask)
{
    stopTimers();
    const QString memo = m_text();
    if (const std::optional<SaveProblem> untold = std::exchange(m_untold, std::nullopt))
        ask(*untold);
    if (!m_file)
        return true; // nothing shown, nothing to save
    SaveConsent consent;
    for (;;) {
        const SaveOutcome problem = m_store(memo, consent);
        if (!problem || problem->isNotice()) {
            if (problem)
                ask(*problem); // only tells: the memo is saved
            storedInFile();
            Q_EMIT saved();
            return true;
        }
        switch (ask(*problem)) {
        case SaveChoice::Discard:
            // The user's own choice: what the journal kept of this memo goes with it.
            m_journal.remove(m_file->path());
            setUnstored(std::nullopt, false);
            m_versions.setLiveJournal({});
            return true;
        case SaveChoice::SaveAnyway:
            if (problem->canSaveAnyway()) {
                consent.allow(problem->kind);
                continue;
            }
            [[fallthrough]];
        case SaveChoice::KeepEditing:
            keepInJournal(memo, *problem);
            return false;
        }
    }
}

QList<OpenMemo::QuitNote> OpenMemo::storeForQuit()
{
    stopTimers();
    QList<QuitNote> notes;
    if (const std::optional<SaveProblem> untold = std::exchange(m_untold, std::nullopt))
        notes.append({*untold, std::nullopt});
    if (!m_file)
        return notes;
    const QString memo = m_text();
    if (!m_file->isEdited(memo) || m_keptForQuit == memo)
        return notes;
    m_keptForQuit = memo;
    const SaveOutcome problem = m_store(memo, {});
    if (!problem || problem->isNotice()) {
        if (problem)
            notes.append({*problem, std::nullopt});
        storedInFile();
        return notes;
    }
    keepInJournal(memo, *problem);
    notes.append(
        {*problem, m_journaled ? m_journal.pathFor(m_file->path()) : m_file->writeRecovery(memo)});
    return notes;
}

} // namespace mbp
