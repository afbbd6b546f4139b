/*
 * Builds fonts to the design's families and sizes, with fallback families registered for Qt's font
 * matching and labels grown where those fallbacks render larger.
 */
#include "fonts.h"

#include <QLabel>
#include <QStringList>

namespace mbp {

void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif")});
    // The fallbacks are tried in the order given, the second only when the first is not installed.
    QFont::insertSubstitutions(QStringLiteral("HGS教科書体"),
                               {QStringLiteral("IPAPMincho"), QStringLiteral("IPAPGothic")});
}

QFont designFont(const QString &family, qreal points, bool bold, bool italic)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void fitToText(QLabel *label)
{
    // expandedTo takes the larger of each dimension: a 100x20 label with a 120x18 hint becomes
    // 120x20, and resize keeps its top left.
    label->resize(label->size().expandedTo(label->sizeHint()));
}

} // namespace mbp
