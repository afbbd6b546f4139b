#include "version_names.h"

namespace mbp {

namespace {

// Consumes count ASCII digits from the front of rest.
bool takeDigits(QStringView &rest, qsizetype count)
{
    if (rest.size() < count)
        return false;
    for (qsizetype i = 0; i < count; ++i)
        if (rest[i] < u'0' || rest[i] > u'9')
            return false;
    rest = rest.sliced(count);
    return true;
}

bool take(QStringView &rest, QStringView literal)
{
    if (!rest.startsWith(literal))
        return false;
    rest = rest.sliced(literal.size());
    return true;
}

// Consumes "-N", N a number from 2 on, if it is there: the names unusedSiblingName gives.
bool takeNumber(QStringView &rest)
{
    QStringView tail = rest;
    if (!take(tail, u"-"))
        return true;
    qsizetype digits = 0;
    while (digits < tail.size() && tail[digits] >= u'0' && tail[digits] <= u'9')
        ++digits;
    if (digits == 0 || tail[0] == u'0' || !takeDigits(tail, digits))
        return false;
    rest = tail;
    return true;
}

bool takeIsoDate(QStringView &rest)
{
    return takeDigits(rest, 4) && take(rest, u"-") && takeDigits(rest, 2) && take(rest, u"-") &&
           takeDigits(rest, 2);
}

// Consumes one copy mark a sync engine puts between a file's stem and its extension, and
// tells whose it is.
std::optional<VersionKind> takeEngineMark(QStringView &rest)
{
    // Syncthing: ".sync-conflict-YYYYMMDD-HHMMSS-DEVICE", the short device ID being upper-case
    // letters and digits.
    if (QStringView tail = rest; take(tail, u".sync-conflict-") && takeDigits(tail, 8) &&
                                 take(tail, u"-") && takeDigits(tail, 6) && take(tail, u"-")) {
        qsizetype device = 0;
        while (device < tail.size() && ((tail[device] >= u'A' && tail[device] <= u'Z') ||
                                        (tail[device] >= u'0' && tail[device] <= u'9')))
            ++device;
        if (device > 0) {
            rest = tail.sliced(device);
            return VersionKind::Syncthing;
        }
    }
    // Nextcloud: " (conflicted copy YYYY-MM-DD HHMMSS)".
    if (QStringView tail = rest; take(tail, u" (conflicted copy ") && takeIsoDate(tail) &&
                                 take(tail, u" ") && takeDigits(tail, 6) && take(tail, u")")) {
        rest = tail;
        return VersionKind::Nextcloud;
    }
    if (QStringView tail = rest; take(tail, u" (")) {
        // Dropbox's numbered copies: " (N)".
        qsizetype digits = 0;
        while (digits < tail.size() && tail[digits] >= u'0' && tail[digits] <= u'9')
            ++digits;
        if (digits > 0 && tail[0] != u'0' && digits < tail.size() && tail[digits] == u')') {
            rest = tail.sliced(digits + 1);
            return VersionKind::Numbered;
        }
        // Dropbox's conflicted copies put who made the copy (a person's or a machine's name)
        // before the words: " (WHO's conflicted copy YYYY-MM-DD)".
        const QStringView words = u" conflicted copy ";
        const qsizetype at = tail.indexOf(words);
        if (at > 0) {
            tail = tail.sliced(at + words.size());
            if (takeIsoDate(tail) && take(tail, u")")) {
                rest = tail;
                return VersionKind::Dropbox;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<VersionName> parseVersionName(QStringView memoFileName, QStringView candidate)
{
    const qsizetype dot = memoFileName.lastIndexOf(u'.');
    const QStringView stem = dot > 0 ? memoFileName.first(dot) : memoFileName;
    const QStringView memoExtension = dot > 0 ? memoFileName.sliced(dot) : QStringView();
    if (!candidate.startsWith(stem))
        return std::nullopt;
    QStringView rest = candidate.sliced(stem.size());

    // This program's own kept files first, then any number of engines' copies of them or of
    // the memo itself, each engine copying the name before it.
    std::optional<VersionKind> own;
    QStringView extension = memoExtension;
    if (take(rest, u".conflict") && takeNumber(rest)) {
        own = VersionKind::ConflictCopy;
    } else if (rest = candidate.sliced(stem.size());
               take(rest, u".recovered") && takeNumber(rest)) {
        own = VersionKind::Recovered;
        extension = u".txt";
    } else if (rest = candidate.sliced(stem.size());
               take(rest, u".journal") && takeNumber(rest)) {
        own = VersionKind::Journal;
        extension = u".txt";
    } else {
        rest = candidate.sliced(stem.size());
    }
    std::optional<VersionKind> copiedBy;
    while (rest != extension) {
        const std::optional<VersionKind> engine = takeEngineMark(rest);
        if (!engine)
            return std::nullopt;
        copiedBy = engine;
    }
    if (own)
        return VersionName{*own, copiedBy};
    if (copiedBy)
        return VersionName{*copiedBy, std::nullopt};
    return std::nullopt; // the memo itself
}

std::optional<VersionKind> versionKindOf(QStringView memoFileName, QStringView candidate)
{
    const std::optional<VersionName> name = parseVersionName(memoFileName, candidate);
    return name ? std::optional<VersionKind>(name->kind) : std::nullopt;
}

} // namespace mbp
