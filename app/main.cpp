#include "calendar_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    mbp::installFontSubstitutes();
    mbp::Main window([] { return QDate::currentDate(); });
    window.Form_Load();
    window.show();
    return app.exec();
}
