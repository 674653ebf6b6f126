#pragma once

#include <QColor>

// Colours are kept as the suite's colour words $BBGGRR (blue in the high
// byte, red in the low byte) so values read from settings and templates stay
// comparable; this is the one place they become QColor.
QColor colorFromBgr(quint32 bgr);
