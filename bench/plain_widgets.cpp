// What Qt itself needs to show the calendar's window: the same size, the header, 42 day
// numbers and six buttons in the same fonts (the header unhinted, as the calendar draws it),
// as plain labels and buttons, with no memos, no files and no logic. The calendar's memory
// above this is its own; above the empty window, most of it is drawing text.
#include "fonts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    mbp::installFontSubstitutes(); // the calendar's own, so that both draw in the same fonts
    QWidget window;
    window.setWindowTitle(QStringLiteral(" 2026年 12月"));
    window.setFixedSize(95, 84);

    auto *header = new QLabel(QStringLiteral("月火水木金土日"), &window);
    QFont headerFont = mbp::designFont(QStringLiteral("HGS教科書体"), 8.25, true, true);
    headerFont.setHintingPreference(QFont::PreferNoHinting);
    header->setFont(headerFont);
    header->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    header->setGeometry(1, 1, 92, 11);

    const QFont dayFont = mbp::designFont(QStringLiteral("Times New Roman"), 6.75);
    for (int n = 0; n < 42; ++n) {
        auto *day = new QLabel(n < 31 ? QString::number(n + 1) : QString(), &window);
        day->setFont(dayFont);
        day->setAlignment(Qt::AlignCenter);
        day->setGeometry(2 + 13 * (n % 7), 10 + 10 * (n / 7), 14, 10);
    }

    const QFont buttonFont = mbp::designFont(QStringLiteral("Times New Roman"), 6);
    const char *captions[] = {"<<", "<", "N", ">", ">>", "M"};
    const int x[] = {1, 21, 35, 48, 62, 81}, w[] = {20, 14, 14, 14, 20, 14};
    for (int i = 0; i < 6; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(captions[i]), &window);
        button->setFont(buttonFont);
        button->setGeometry(x[i], 71, w[i], 14);
    }

    window.move(0, 0);
    window.show();
    return app.exec();
}
