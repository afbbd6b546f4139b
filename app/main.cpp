#include "calendar_window.h"
#include "command_line.h"
#include "fonts.h"

#include <QApplication>

#include <cstring>

namespace {

// A Wayland client cannot place its own windows, so the remembered position would silently do
// nothing there; through XWayland it works. The user's own choice of platform wins.
void preferX11OnWayland(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qgetenv("XDG_SESSION_TYPE") != "wayland" ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> done = mbp::answerCommandLine(argc, argv))
        return *done;
    preferX11OnWayland(argc, argv);
    QApplication app(argc, argv);
    mbp::installFontSubstitutes();
    mbp::Main window([] { return QDate::currentDate(); });
    window.Form_Load();
    window.show();
    return app.exec();
}
