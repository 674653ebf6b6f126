#pragma once

#include <QColor>

// Legibility of text on a colour, by the WCAG 2 formulas.

// The relative luminance of an sRGB colour: 0 for black, 1 for white.
double relativeLuminance(const QColor& color);

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);

// A caption colour for a disabled control on face: the face's own hue, dark
// enough to read at a glance (a contrast of 4.5 where the face allows) yet
// never black, so the control still looks disabled beside an enabled one.
QColor disabledCaptionColor(const QColor& face);
