#pragma once

#include <QColor>
#include <initializer_list>

namespace qv::ui {

// Contrast of two colours as a ratio of their relative luminances, from 1 (the same) to 21
// (black on white). Body text needs at least kBodyTextContrast against its background.
constexpr double kBodyTextContrast = 4.5;
double contrastRatio(const QColor &a, const QColor &b);

// The colour a window wants for its text (the red of receipts, say), made lighter or darker
// in the same hue until it reads against every one of the backgrounds; unchanged when it
// already does. Keeps a window's own colours readable in light and dark skins alike.
QColor readableOn(const QColor &wanted, std::initializer_list<QColor> backgrounds,
                  double minimum = kBodyTextContrast);

} // namespace qv::ui
