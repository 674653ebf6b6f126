#pragma once

class QObject;

// The integer Tag that every screen component carries; the colour scheme and
// several screens decide by it. Kept as a dynamic property so any QObject has one.
void setTag(QObject* object, int tag);
// 0 when never set.
int tagOf(const QObject* object);
