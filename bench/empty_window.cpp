// The floor for start-up time: an empty Qt Widgets window of the calendar's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral(" 2026年 12月"));
    window.setFixedSize(95, 84);
    window.move(0, 0);
    window.show();
    return app.exec();
}
