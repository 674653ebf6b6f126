/*
 * Returns Liberation Sans at the given weight, sized in pixels rather than points.
 */
#include "widgets/Fonts.h"

QFont arialFont(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
