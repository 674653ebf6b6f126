#pragma once

class QAbstractItemView;

// Makes a list or grid follow a finger: a drag scrolls it, kinetically, and
// never changes what is selected; a tap (and a double tap) on an item acts as
// before. The press reaches the view only once the finger lifts without having
// dragged, so a row is selected by a tap alone. Content that fits the view
// still springs with the drag, so a drag is a drag whatever the list holds.
void scrollByFinger(QAbstractItemView* view);
