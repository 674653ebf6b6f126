#include "widgets/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kReadableContrast = 4.5;

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor scaled(const QColor& color, double factor)
{
    return QColor::fromRgbF(
        float(color.redF() * factor), float(color.greenF() * factor), float(color.blueF() * factor));
}

QColor towardWhite(const QColor& color, double share)
{
    const auto mix = [share](float c) { return float(c + (1.0 - c) * share); };
    return QColor::fromRgbF(mix(color.redF()), mix(color.greenF()), mix(color.blueF()));
}

} // namespace

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor disabledCaptionColor(const QColor& face)
{
    // The lightest shade of the face that reads; a tenth of it at the darkest,
    // which is still not black.
    for (int percent = 60; percent >= 10; percent -= 5) {
        const QColor shade = scaled(face, percent / 100.0);
        if (contrastRatio(shade, face) >= kReadableContrast)
            return shade.toRgb();
    }
    // A face too dark for a darker caption takes a lighter one.
    for (int percent = 40; percent <= 90; percent += 5) {
        const QColor tint = towardWhite(face, percent / 100.0);
        if (contrastRatio(tint, face) >= kReadableContrast)
            return tint.toRgb();
    }
    return towardWhite(face, 0.9).toRgb();
}
