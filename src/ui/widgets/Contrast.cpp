/*
 * Decides whether a text colour can be read on given backgrounds, and finds a readable colour when
 * it cannot. Each colour is reduced to its sRGB relative luminance, and two luminances give a
 * ratio from 1 to 21. readableOn first tests the wanted colour against the worst background. Only
 * if that fails does it step the lightness, keeping hue and saturation.
 */
#include "widgets/Contrast.h"

#include <QtMath>
#include <algorithm>

namespace qv::ui {

namespace {

double channel(double c)
{
    // Turns an sRGB channel in 0..1 into linear light: a straight division near black, and the 2.4
    // power curve above the threshold.
    return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double worstContrast(const QColor &text, std::initializer_list<QColor> backgrounds)
{
    // Starts at 21, the highest possible ratio; with no backgrounds the result stays 21, so
    // readableOn returns the wanted colour unchanged.
    double worst = 21.0;
    for (const QColor &b : backgrounds)
        worst = std::min(worst, contrastRatio(text, b));
    return worst;
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black on white gives (1 + 0.05) / (0 + 0.05) = 21; the 0.05 keeps the ratio finite for pure
    // black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &wanted, std::initializer_list<QColor> backgrounds, double minimum)
{
    if (worstContrast(wanted, backgrounds) >= minimum)
        return wanted;
    // Move the lightness away from the backgrounds: towards white on dark ones, towards
    // black on light ones, and take the first step that reads.
    double darkest = 1.0;
    // With no backgrounds darkest stays 1.0, so the colour is darkened.
    for (const QColor &b : backgrounds)
        darkest = std::min(darkest, luminance(b));
    // Below this luminance white reads better than black.
    const bool lighten = darkest < 0.179;
    const QColor hsl = wanted.toHsl();
    // Qt gives an achromatic colour a hue of -1; such a colour is stepped as a grey, with hue 0
    // and saturation 0.
    const double hue = std::max(0.0, double(hsl.hslHueF()));
    const double saturation = hsl.hslHueF() < 0 ? 0.0 : hsl.hslSaturationF();
    const double start = hsl.lightnessF();
    for (int step = 1; step <= 20; ++step) {
        // Twenty even steps towards white or black. Lightening from 0.4 gives 0.55 at step 5;
        // darkening from 0.6 gives 0.3 at step 10.
        const double l = lighten ? start + (1.0 - start) * step / 20.0 : start * (1.0 - step / 20.0);
        const QColor candidate = QColor::fromHslF(hue, saturation, l).toRgb();
        if (worstContrast(candidate, backgrounds) >= minimum)
            return candidate;
    }
    // Reached only when no step reads; plain white or black is the last resort.
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace qv::ui
