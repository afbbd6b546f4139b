// mossbirchpad-memos: the calendar's memos on the terminal. It reads the calendar's folder
// and writes only to standard output or to the file it is given; import alone adds memos.
#include "day_command.h"
#include "ical_export.h"
#include "ical_import.h"
#include "memo_archive.h"
#include "memo_import.h"
#include "memo_listing.h"
#include "output_target.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <optional>

namespace {

// Printed as it stands for -h or --help; every command name, option and exit status it names must
// agree with commands(), the options added in main and the three status constants below.
const char Usage[] = R"(usage: mossbirchpad-memos [--dir DIR] COMMAND [ARGUMENTS]

The memos of the mossbirchpad calendar, read from its folder. Nothing is written there,
but by import, which only adds.

Commands:
  list [--todo] [FROM [TO]]   every day with a memo, in date order, from FROM to TO
                              (YYYY-MM-DD, YYYY-MM or YYYY; both ends included);
                              --todo adds the to-do memo
  search WORDS...             the days whose memo holds every word, ignoring case and
                              full or half width; status 1 when none does
  export --ics FILE|-         all memos as iCalendar: an all-day event per day, the
                              to-do memo as a task
  export --text FILE|-        all memos as one UTF-8 text file
  import --ics FILE|- [--from FROM] [--to TO]
                              the events, tasks and journal entries of an iCalendar
                              file as day memos, repeating ones within FROM..TO; a day
                              with another memo gets the import as a version of it
  day [YYYY-MM-DD]            the day (today by default) with its era year, 旧暦 date,
                              六曜, solar term and holiday, on one line

Options:
  --dir DIR    the calendar's folder (default: $XDG_DATA_HOME/mossbirchpad, or
               ~/.local/share/mossbirchpad, where the menu entry runs the calendar)
  -h, --help   this text

Exit status: 0 when everything went out, 1 when some memo file could not be read (it is
named on standard error; the rest still goes out), the output could not be written, a
search found nothing or some memo could not be imported, 2 for a wrong command line.
)";

// Exit statuses, as the usage text describes them; a command returns one of these and main passes
// it on as the process's status.
constexpr int AllWentOut = 0;
constexpr int SomethingMissing = 1;
constexpr int WrongCommandLine = 2;

// Every message to standard error goes out with the program's name in front and in the locale's
// encoding, one line each.
void say(const QString &line)
{
    std::fprintf(stderr, "mossbirchpad-memos: %s\n", line.toLocal8Bit().constData());
}

// Reports a command-line error and points at --help, and gives the status main and the commands
// return unchanged for it.
int wrongCommandLine(const QString &line)
{
    say(line);
    std::fputs("Try 'mossbirchpad-memos --help'.\n", stderr);
    return WrongCommandLine;
}

// What every command is given: the calendar's folder, found and checked, and its command line.
struct Invocation {
    // Null only for a command whose readsFolder is false; every other command may dereference it
    // without a check, since main only runs them once the folder is found to be a directory.
    const mbp::MemoFolder *folder; // its canonical path; none for a command that reads none
    // The positional arguments after the command's name, which main has already taken off.
    QStringList arguments;
    // A reference to main's parser, which outlives the command's run, so options are read straight
    // from it.
    const QCommandLineParser &options;
};

// FROM and TO: a day, a month or a year; the first or the last day of it.
std::optional<QDate> parseBound(const QString &text, bool end)
{
    // Splits "2026-02" into "2026" and "02"; a leading minus yields an empty first part, which
    // toInt rejects, so no negative year gets through.
    const QStringList parts = text.split(u'-');
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    // Month and day default to 1, so "2026" is read as 2026-01-01 and "2026-02" as 2026-02-01
    // before the end of a range is widened.
    int numbers[3] = {0, 1, 1};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // toInt would take "+5" as 5; the explicit check turns a signed part down with the rest.
        if (!ok || parts[i].startsWith(u'+'))
            return std::nullopt;
    }
    QDate date(numbers[0], numbers[1], numbers[2]);
    // Catches a month or day out of range, such as "2026-13" or "2026-02-30", before anything is
    // built on the date.
    if (!date.isValid())
        return std::nullopt;
    // For the end of a range, "2026" becomes 2026-12-31 and "2026-02" becomes 2026-02-28, from the
    // daysInMonth of the first day already built; a full date is kept as given.
    if (end && parts.size() == 1)
        date = QDate(numbers[0], 12, 31);
    else if (end && parts.size() == 2)
        date = QDate(numbers[0], numbers[1], date.daysInMonth());
    return date;
}

struct DateRange {
    QDate from, to;
};

// FROM and TO as a command takes them; an error message when they are not a range.
std::variant<DateRange, QString> parseRange(const QString &fromText, const QString &toText)
{
    // Both dates start invalid, and an end with empty text stays so, which readMemoArchive and
    // memosOfIcalendar take as an open end.
    DateRange range;
    const QString texts[2] = {fromText, toText};
    for (int i = 0; i < 2; ++i) {
        if (texts[i].isEmpty())
            continue;
        // i == 1 marks the second text as the end, so a month or year there reaches its last day.
        const std::optional<QDate> bound = parseBound(texts[i], i == 1);
        if (!bound)
            return QStringLiteral("'%1' is not a date (YYYY-MM-DD, YYYY-MM or YYYY)").arg(texts[i]);
        (i == 0 ? range.from : range.to) = *bound;
    }
    // Only checked when both ends are given: "2026-03" to "2026-01" is an error, while "2026-03"
    // to "2026-03" runs from March 1 to 31.
    if (range.from.isValid() && range.to.isValid() && range.to < range.from)
        return QStringLiteral("the range ends before it begins: %1 is after %2")
            .arg(fromText, toText);
    return range;
}

// Writes bytes to standard output, or to the file through a temporary copy that replaces it
// only once it is complete.
bool writeOut(const QString &target, const QByteArray &bytes)
{
    // "-" always means standard output, for export and for the listings and import report the
    // commands write there.
    if (target == QStringLiteral("-")) {
        const bool written =
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
        // fflush runs even when fwrite came up short, and either failure counts, since a full pipe
        // or disk may only show up at the flush.
        if (std::fflush(stdout) != 0 || !written) {
            say(QStringLiteral("cannot write to standard output"));
            return false;
        }
        return true;
    }
    // QSaveFile writes beside the target and renames only at commit, so a failed write leaves any
    // file already there untouched.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        say(QStringLiteral("cannot write %1: %2").arg(target, file.errorString()));
        return false;
    }
    return true;
}

// Names on standard error what did not come out whole; true when nothing failed outright.
bool reportReading(const mbp::MemoArchive &archive)
{
    // Both lists are named, but only unread memos make the result false; a memo shown only in part
    // still counts as read.
    for (const mbp::UnreadMemo &unread : archive.unread)
        say(QStringLiteral("%1: %2").arg(unread.fileName, unread.reason));
    for (const mbp::UnreadMemo &partly : archive.partlyShown)
        say(QStringLiteral("%1: %2").arg(partly.fileName, partly.reason));
    return archive.unread.isEmpty();
}

// With no words every day is listed; the to-do entry comes last and is added whenever the archive
// holds one, whatever the words.
QString listingOf(const mbp::MemoArchive &archive, const QStringList &words = {})
{
    QString listing;
    for (const mbp::ArchivedMemo &memo : archive.days)
        if (words.isEmpty() || mbp::holdsEveryWord(memo.memo, words))
            listing += mbp::listEntry(memo);
    if (archive.todo)
        listing += mbp::todoEntry(*archive.todo);
    return listing;
}

int list(const Invocation &call)
{
    // value(0) and value(1) below give empty text for a missing argument, so "list" alone runs
    // with both ends open and "list 2026" from 2026-01-01 onward.
    if (call.arguments.size() > 2)
        return wrongCommandLine(QStringLiteral("list takes at most FROM and TO"));
    const auto range = parseRange(call.arguments.value(0), call.arguments.value(1));
    if (const QString *error = std::get_if<QString>(&range))
        return wrongCommandLine(*error);
    const DateRange &days = std::get<DateRange>(range);
    const mbp::MemoArchive archive = mbp::readMemoArchive(
        *call.folder, days.from, days.to, call.options.isSet(QStringLiteral("todo")));
    const bool read = reportReading(archive);
    // The listing is written first and the read result only joined after, so days that could be
    // read still go out when some memo could not.
    return writeOut(QStringLiteral("-"), listingOf(archive).toUtf8()) && read ? AllWentOut
                                                                              : SomethingMissing;
}

int search(const Invocation &call)
{
    if (call.arguments.isEmpty())
        return wrongCommandLine(QStringLiteral("search needs at least one word"));
    // Default dates, as list passes for an end it is not given, and no to-do memo.
    const mbp::MemoArchive archive = mbp::readMemoArchive(*call.folder, {}, {}, false);
    const bool read = reportReading(archive);
    const QString listing = listingOf(archive, call.arguments);
    // As grep does: a search that found nothing fails, so a script can tell.
    return writeOut(QStringLiteral("-"), listing.toUtf8()) && read && !listing.isEmpty()
               ? AllWentOut
               : SomethingMissing;
}

int exportAll(const Invocation &call)
{
    const bool ics = call.options.isSet(QStringLiteral("ics"));
    // Rejects both --ics and --text together as well as neither, since the two checks then agree.
    if (!call.arguments.isEmpty() || ics == call.options.isSet(QStringLiteral("text")))
        return wrongCommandLine(QStringLiteral("export takes either --ics FILE or --text FILE"));
    QString target = call.options.value(ics ? QStringLiteral("ics") : QStringLiteral("text"));
    // The target is checked before the archive is read, so a refused target ends the command with
    // nothing read.
    if (target != QStringLiteral("-")) {
        // The export goes where it was asked to go, but never into the calendar's folder:
        // the calendar owns every file there. A link is followed to where it leads, even
        // when nothing is there yet.
        const mbp::OutputTarget resolved = mbp::resolveOutputTarget(target, call.folder->path());
        if (resolved.inFolder)
            return wrongCommandLine(
                QStringLiteral("will not write into the calendar's folder: %1").arg(target));
        // The resolved path is written, so a link is replaced at the place it leads and not by a
        // new file under the link's name.
        target = resolved.path;
    }

    // The to-do memo is read too, so both forms of export carry it.
    const mbp::MemoArchive archive = mbp::readMemoArchive(*call.folder, {}, {}, true);
    const bool read = reportReading(archive);
    QByteArray out;
    if (ics) {
        const mbp::IcalendarExport exported = mbp::icalendarOf(archive, call.folder->path());
        // The iCalendar text is still written; these names only tell which memos lost characters
        // on the way.
        for (const QString &fileName : exported.controlCharactersLeftOut)
            say(QStringLiteral("%1: control characters left out of the iCalendar text")
                    .arg(fileName));
        out = exported.bytes;
    } else {
        out = listingOf(archive).toUtf8();
    }
    return writeOut(target, out) && read ? AllWentOut : SomethingMissing;
}

// Gives the bytes read and leaves error empty on success; the caller treats a non-empty error as
// failure and ignores the bytes.
QByteArray readInput(const QString &source, QString *error)
{
    QFile file;
    // The comma operator sets the file name and then opens it, so both branches yield whether the
    // open worked.
    const bool opened = source == QStringLiteral("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(source), file.open(QIODevice::ReadOnly));
    QByteArray bytes = opened ? file.readAll() : QByteArray();
    // A failed readAll on an opened file is caught through error(), not only a failed open.
    if (!opened || file.error() != QFileDevice::NoError)
        *error = file.errorString();
    return bytes;
}

int importIcs(const Invocation &call)
{
    if (!call.arguments.isEmpty() || !call.options.isSet(QStringLiteral("ics")))
        return wrongCommandLine(QStringLiteral("import takes --ics FILE"));
    // An unset --from or --to gives empty text, so that end of the expansion range is open.
    const auto range = parseRange(call.options.value(QStringLiteral("from")),
                                  call.options.value(QStringLiteral("to")));
    if (const QString *error = std::get_if<QString>(&range))
        return wrongCommandLine(*error);
    const DateRange &days = std::get<DateRange>(range);
    const QString source = call.options.value(QStringLiteral("ics"));
    QString error;
    const QByteArray ics = readInput(source, &error);
    if (!error.isEmpty()) {
        say(QStringLiteral("cannot read %1: %2").arg(source, error));
        return SomethingMissing;
    }

    const mbp::IcalendarMemos memos = mbp::memosOfIcalendar(ics, days.from, days.to);
    // Checked before the warnings are shown, so a file that is no calendar gets one message and no
    // import is tried.
    if (!memos.isCalendar) {
        say(QStringLiteral("%1 holds no iCalendar calendar (BEGIN:VCALENDAR ... END:VCALENDAR); "
                           "nothing was imported")
                .arg(source));
        return SomethingMissing;
    }
    for (const QString &warning : memos.warnings)
        say(warning);
    // Counts of each outcome; failed only decides the exit status and is not in the summary line.
    int written = 0, versions = 0, there = 0, failed = 0;
    QString report;
    const auto tell = [&](const QString &what, const mbp::ImportedMemo &imported) {
        const QString name = QFileInfo(imported.fileName).fileName();
        switch (imported.outcome) {
        case mbp::ImportedMemo::Outcome::Written:
            ++written;
            break;
        case mbp::ImportedMemo::Outcome::AlreadyThere:
            ++there;
            break;
        case mbp::ImportedMemo::Outcome::KeptAsVersion:
            ++versions;
            report += QStringLiteral("%1: another memo is there; the import is kept beside it as "
                                     "%2\n")
                          .arg(what, name);
            break;
        case mbp::ImportedMemo::Outcome::Failed:
            ++failed;
            say(QStringLiteral("%1: not imported: %2").arg(name, imported.error));
            // A failed memo returns here, so no "?" warning is given for something that was not
            // stored.
            return;
        }
        if (!imported.unencodable.isEmpty())
            say(QStringLiteral("%1: stored with \"?\" for %2, which Shift_JIS cannot hold")
                    .arg(name, imported.unencodable));
    };
    // memosOfIcalendar gives days in date order, so the imports and report lines follow that
    // order.
    for (const mbp::IcalendarMemos::Day &day : memos.days)
        tell(day.day.toString(Qt::ISODate), mbp::importDayMemo(*call.folder, day.day, day.memo));
    if (memos.todo) {
        // A to-do list from elsewhere has no day of last closing; today stands for it.
        const QDate lastClosed =
            memos.todoLastClosed.isValid() ? memos.todoLastClosed : QDate::currentDate();
        tell(QStringLiteral("ToDo"), mbp::importTodoMemo(*call.folder, lastClosed, *memos.todo));
    }
    // The version lines gathered in report come first, then this summary, all on standard output.
    report += QStringLiteral("%1 memos written, %2 kept as versions, %3 already there\n")
                  .arg(written)
                  .arg(versions)
                  .arg(there);
    // The report is written even when some import failed; status 1 then tells a script.
    return writeOut(QStringLiteral("-"), report.toUtf8()) && failed == 0 ? AllWentOut
                                                                         : SomethingMissing;
}

// Every command, in one place: its name, what it does, and the options that belong to it.
// A day's almanac, today's by default: it needs no calendar folder.
int day(const Invocation &invocation)
{
    // Today is passed in rather than read inside dayCommand; the folder pointer is null here, as
    // readsFolder is false for this command.
    return mbp::dayCommand(invocation.arguments, QDate::currentDate());
}

// An entry's options are the long option names it accepts besides --dir, which every
// folder-reading command shares; readsFolder false lets main skip finding the folder.
struct Command {
    QString name;
    int (*run)(const Invocation &);
    QStringList options;
    bool readsFolder = true;
};

const QList<Command> &commands()
{
    // Built once on first use and returned by reference, so the begin and end iterators main takes
    // from separate calls belong to one list.
    static const QList<Command> all = {
        {QStringLiteral("list"), list, {QStringLiteral("todo")}},
        {QStringLiteral("search"), search, {}},
        {QStringLiteral("export"), exportAll, {QStringLiteral("ics"), QStringLiteral("text")}},
        {QStringLiteral("import"),
         importIcs,
         {QStringLiteral("ics"), QStringLiteral("from"), QStringLiteral("to")}},
        {QStringLiteral("day"), day, {}, false},
    };
    return all;
}

// The folder the menu entry's launcher runs the calendar in.
QString defaultFolder()
{
    // Used only when --dir is not given.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/mossbirchpad");
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    // Arguments are decoded from the locale's encoding, so non-ASCII file names and search words
    // reach the commands as text.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    // A single-dash word is read as a long option, so "-dir" works as "--dir"; "-h" stays the
    // short help option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("this text"));
    parser.addOptions({
        help,
        {QStringLiteral("dir"), QStringLiteral("the calendar's folder"), QStringLiteral("DIR")},
        {QStringLiteral("todo"), QStringLiteral("list the to-do memo too")},
        {QStringLiteral("ics"), QStringLiteral("iCalendar file"), QStringLiteral("FILE")},
        {QStringLiteral("text"), QStringLiteral("text file"), QStringLiteral("FILE")},
        {QStringLiteral("from"), QStringLiteral("first day"), QStringLiteral("FROM")},
        {QStringLiteral("to"), QStringLiteral("last day"), QStringLiteral("TO")},
    });
    // parse fails on an unknown option or one missing its value, before any command is looked at.
    if (!parser.parse(arguments))
        return wrongCommandLine(parser.errorText());
    // Help is answered before the command is looked for, so "--help" alone or with any command
    // prints the usage text.
    if (parser.isSet(help)) {
        std::fputs(Usage, stdout);
        return std::fflush(stdout) == 0 ? AllWentOut : SomethingMissing;
    }
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return wrongCommandLine(QStringLiteral("no command given"));
    const QString name = positional.takeFirst();
    const auto command = std::find_if(commands().begin(), commands().end(),
                                      [&name](const Command &c) { return c.name == name; });
    if (command == commands().end())
        return wrongCommandLine(QStringLiteral("unknown command '%1'").arg(name));
    // Every option is known to the parser, so each must also belong to the command chosen: "list
    // --ics x" is refused with status 2.
    for (const QString &option : parser.optionNames()) {
        const QString longName = option == QStringLiteral("h") ? QStringLiteral("help") : option;
        if (longName != QStringLiteral("dir") && !command->options.contains(longName))
            return wrongCommandLine(
                QStringLiteral("--%1 does not belong to %2").arg(longName, command->name));
    }

    // day runs here without a folder, so it works where no calendar folder exists.
    if (!command->readsFolder)
        return command->run({nullptr, positional, parser});
    const QString folder =
        parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) : defaultFolder();
    const QFileInfo folderInfo(folder);
    // A missing folder ends with status 1, not 2, since the command line itself was well formed.
    if (folder.isEmpty() || !folderInfo.isDir()) {
        say(QStringLiteral("no calendar folder at %1").arg(folder));
        return SomethingMissing;
    }
    // The canonical path resolves links in the folder's own name before the commands use it,
    // including as the folder export refuses to write into.
    const mbp::MemoFolder memoFolder(folderInfo.canonicalFilePath());
    return command->run({&memoFolder, positional, parser});
}
