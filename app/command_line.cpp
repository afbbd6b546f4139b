#include "command_line.h"

#include <cstdio>
#include <string_view>

namespace mbp {

namespace {

constexpr const char *Usage = "Usage: mossbirchpad [OPTION]...\n"
                              "A month calendar with Japanese holidays and a memo for each day.\n"
                              "\n"
                              "The memos and the window's position are kept in the folder the\n"
                              "calendar is started in, so starting mossbirchpad in a terminal\n"
                              "makes a separate calendar in the current folder. The menu starts\n"
                              "it through mossbirchpad-launch, which keeps them in\n"
                              "${XDG_DATA_HOME:-~/.local/share}/mossbirchpad; start that to\n"
                              "reach the menu's calendar from a terminal.\n"
                              "\n"
                              "  -h, --help     show this help and exit\n"
                              "  -v, --version  show the version and exit\n"
                              "\n"
                              "Qt's own options work as in any Qt program, for example\n"
                              "-platform xcb, -display :1 or -style fusion.\n";

// The options Qt 6.4 itself takes (QGuiApplication, QApplication, the xcb platform), with one
// dash or two, and whether the next argument is their value. Written out because Qt cannot
// tell them: it has no list to ask, and only QGuiApplication's constructor takes them out of
// argv, after which it needs a display (without one it aborts), while --help, --version and an
// unknown option are answered before any window system. Knowing which take a value matters:
// in "-qwindowtitle --help" the --help is a title. Qt's own options reach Qt unchanged.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"reverse", false},
    {"testability", false},
    {"nograb", false},
    {"dograb", false},
    {"widgetcount", false},
};
// Options Qt takes with their value after "=".
constexpr std::string_view QtOptionsWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

const QtOption *qtOption(std::string_view name)
{
    for (const QtOption &option : QtOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

bool isQtOptionWithEquals(std::string_view name)
{
    for (std::string_view prefix : QtOptionsWithEquals)
        if (name.substr(0, prefix.size()) == prefix && name.size() > prefix.size())
            return true;
    return false;
}

int refuse(const char *argument)
{
    std::fprintf(stderr, "mossbirchpad: unknown option or argument '%s'\n\n%s", argument, Usage);
    return 2;
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (argument == "-v" || argument == "--version") {
            std::fputs("mossbirchpad " MBP_VERSION "\n", stdout);
            return 0;
        }
        // Qt reads "--platform" as "-platform", and so on.
        if (argument.size() < 2 || argument[0] != '-')
            return refuse(argv[i]);
        const std::string_view name = argument.substr(argument[1] == '-' ? 2 : 1);
        if (const QtOption *option = qtOption(name)) {
            if (option->takesValue)
                ++i; // its value, whatever it looks like
            continue;
        }
        if (!isQtOptionWithEquals(name))
            return refuse(argv[i]);
    }
    return std::nullopt;
}

} // namespace mbp
