#pragma once

#include <QFont>

// The screens are laid out in Arial at fixed pixel sizes; Liberation Sans has
// the same metrics, so layouts keep their fit.
QFont arialFont(int pixelSize, QFont::Weight weight = QFont::Normal);
