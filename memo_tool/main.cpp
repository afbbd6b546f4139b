// mossbirchpad-memos: the calendar's memos on the terminal. It reads the calendar's folder
// and writes only to standard output or to the file it is given.
#include "day_command.h"
#include "ical_export.h"
#include "memo_archive.h"
#include "memo_listing.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <optional>

namespace {

const char Usage[] = R"(usage: mossbirchpad-memos [--dir DIR] COMMAND [ARGUMENTS]

The memos of the mossbirchpad calendar, read from its folder. Nothing is written there.

Commands:
  list [--todo] [FROM [TO]]   every day with a memo, in date order, from FROM to TO
                              (YYYY-MM-DD, YYYY-MM or YYYY; both ends included);
                              --todo adds the to-do memo
  search WORDS...             the days whose memo holds every word, ignoring case and
                              full or half width
  export --ics FILE|-         all memos as iCalendar: an all-day event per day, the
                              to-do memo as a task
  export --text FILE|-        all memos as one UTF-8 text file
  day [YYYY-MM-DD]            the day (today by default) with its era year, 旧暦 date,
                              六曜, solar term and holiday, on one line

Options:
  --dir DIR    the calendar's folder (default: $XDG_DATA_HOME/mossbirchpad, or
               ~/.local/share/mossbirchpad, where the menu entry runs the calendar)
  -h, --help   this text

Exit status: 0 when everything went out, 1 when some memo file could not be read (it is
named on standard error; the rest still goes out) or the output could not be written,
2 for a wrong command line.
)";

constexpr int AllWentOut = 0;
constexpr int SomethingMissing = 1;
constexpr int WrongCommandLine = 2;

void say(const QString &line)
{
    std::fprintf(stderr, "mossbirchpad-memos: %s\n", line.toLocal8Bit().constData());
}

int wrongCommandLine(const QString &line)
{
    say(line);
    std::fputs("Try 'mossbirchpad-memos --help'.\n", stderr);
    return WrongCommandLine;
}

// The folder the menu entry's launcher runs the calendar in.
QString defaultFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/mossbirchpad");
}

// FROM and TO: a day, a month or a year; the first or the last day of it.
std::optional<QDate> parseBound(const QString &text, bool end)
{
    const QStringList parts = text.split(u'-');
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    int numbers[3] = {0, 1, 1};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok || parts[i].startsWith(u'+'))
            return std::nullopt;
    }
    QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid())
        return std::nullopt;
    if (end && parts.size() == 1)
        date = QDate(numbers[0], 12, 31);
    else if (end && parts.size() == 2)
        date = QDate(numbers[0], numbers[1], date.daysInMonth());
    return date;
}

// Writes bytes to standard output, or to the file through a temporary copy that replaces it
// only once it is complete.
bool writeOut(const QString &target, const QByteArray &bytes)
{
    if (target == QStringLiteral("-")) {
        const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
                             size_t(bytes.size());
        if (std::fflush(stdout) != 0 || !written) {
            say(QStringLiteral("cannot write to standard output"));
            return false;
        }
        return true;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        say(QStringLiteral("cannot write %1: %2").arg(target, file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QString folder;
    bool todo = false;
    std::optional<QString> ics, text;
    QStringList arguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&](std::optional<QString> &into) {
            if (i + 1 >= argc)
                return false;
            into = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        std::optional<QString> dir;
        if (optionsEnded || !arg.startsWith(u'-') || arg == QStringLiteral("-")) {
            arguments.append(arg);
        } else if (arg == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (arg == QStringLiteral("-h") || arg == QStringLiteral("--help")) {
            std::fputs(Usage, stdout);
            return std::fflush(stdout) == 0 ? AllWentOut : SomethingMissing;
        } else if (arg == QStringLiteral("--dir")) {
            if (!value(dir))
                return wrongCommandLine(QStringLiteral("--dir needs a folder"));
            folder = *dir;
        } else if (arg == QStringLiteral("--todo")) {
            todo = true;
        } else if (arg == QStringLiteral("--ics")) {
            if (!value(ics))
                return wrongCommandLine(QStringLiteral("--ics needs a file, or - for standard output"));
        } else if (arg == QStringLiteral("--text")) {
            if (!value(text))
                return wrongCommandLine(QStringLiteral("--text needs a file, or - for standard output"));
        } else {
            return wrongCommandLine(QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (arguments.isEmpty())
        return wrongCommandLine(QStringLiteral("no command given"));
    const QString command = arguments.takeFirst();
    if (command == QStringLiteral("day"))
        return mbp::dayCommand(arguments, QDate::currentDate());

    QDate from, to;
    if (command == QStringLiteral("list")) {
        if (arguments.size() > 2)
            return wrongCommandLine(QStringLiteral("list takes at most FROM and TO"));
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const std::optional<QDate> bound = parseBound(arguments[i], i == 1);
            if (!bound)
                return wrongCommandLine(
                    QStringLiteral("'%1' is not a date (YYYY-MM-DD, YYYY-MM or YYYY)")
                        .arg(arguments[i]));
            (i == 0 ? from : to) = *bound;
        }
    } else if (command == QStringLiteral("search")) {
        if (arguments.isEmpty())
            return wrongCommandLine(QStringLiteral("search needs at least one word"));
    } else if (command == QStringLiteral("export")) {
        if (!arguments.isEmpty() || ics.has_value() == text.has_value())
            return wrongCommandLine(QStringLiteral("export takes either --ics FILE or --text FILE"));
    } else {
        return wrongCommandLine(QStringLiteral("unknown command '%1'").arg(command));
    }
    if ((ics || text) && command != QStringLiteral("export"))
        return wrongCommandLine(QStringLiteral("--ics and --text belong to export"));
    if (todo && command != QStringLiteral("list"))
        return wrongCommandLine(QStringLiteral("--todo belongs to list"));

    if (folder.isEmpty())
        folder = defaultFolder();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        say(QStringLiteral("no calendar folder at %1").arg(folder));
        return SomethingMissing;
    }
    const QString calendarFolder = folderInfo.canonicalFilePath();

    // The export goes where it was asked to go, but never into the calendar's folder: the
    // calendar owns every file there.
    QString target = ics ? *ics : text ? *text : QString();
    if (!target.isEmpty() && target != QStringLiteral("-")) {
        const QFileInfo targetInfo(target);
        target = targetInfo.absoluteFilePath();
        // A link elsewhere to a file in the folder counts as the folder.
        const QString targetFolder =
            targetInfo.exists() ? QFileInfo(targetInfo.canonicalFilePath()).absolutePath()
                                : QFileInfo(targetInfo.absolutePath()).canonicalFilePath();
        if (targetFolder == calendarFolder)
            return wrongCommandLine(
                QStringLiteral("will not write into the calendar's folder: %1").arg(target));
    }
    if (!QDir::setCurrent(calendarFolder)) {
        say(QStringLiteral("cannot enter %1").arg(folder));
        return SomethingMissing;
    }

    const bool everything = command == QStringLiteral("export");
    const mbp::MemoArchive archive = mbp::readMemoArchive(from, to, todo || everything);

    QByteArray out;
    if (ics) {
        out = mbp::icalendarOf(archive, calendarFolder);
    } else {
        QString listing;
        for (const mbp::ArchivedMemo &memo : archive.days)
            if (command != QStringLiteral("search") || mbp::holdsEveryWord(memo.memo, arguments))
                listing += mbp::listEntry(memo);
        if (archive.todo)
            listing += mbp::todoEntry(*archive.todo);
        out = listing.toUtf8();
    }

    for (const mbp::UnreadMemo &unread : archive.unread)
        say(QStringLiteral("%1: %2").arg(unread.fileName, unread.reason));
    const bool wentOut = writeOut(target.isEmpty() ? QStringLiteral("-") : target, out);
    return wentOut && archive.unread.isEmpty() ? AllWentOut : SomethingMissing;
}
