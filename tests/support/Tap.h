#pragma once

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

namespace modal
{

// A finger on a list's or grid's item: scrolled into sight as the user would,
// then a press and release on the viewport at the middle of its rectangle.
inline void tap(QAbstractItemView* view, const QModelIndex& index)
{
    ASSERT_TRUE(view && index.isValid()) << "nothing to tap";
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    ASSERT_TRUE(view->viewport()->rect().intersects(rect)) << "the item is not on the screen";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Two quick taps on the same item: a press and release, then the second press
// as the window system reports it (the press, then a double click) and its
// release.
inline void doubleTap(QAbstractItemView* view, const QModelIndex& index)
{
    ASSERT_TRUE(view && index.isValid()) << "nothing to tap";
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    ASSERT_TRUE(view->viewport()->rect().intersects(rect)) << "the item is not on the screen";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

} // namespace modal
