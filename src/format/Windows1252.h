#pragma once

#include <QByteArray>
#include <QString>

// The suite's 8-bit code page. Every byte maps to one character and back, so
// text read and written again keeps its bytes; characters the code page lacks
// are written as "?".
QString fromWindows1252(QByteArrayView bytes);
QByteArray toWindows1252(QStringView text);
