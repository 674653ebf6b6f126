#include "widgets/SmoothButton.h"
#include "widgets/BgrColor.h"

#include <QImage>
#include <gtest/gtest.h>

namespace
{

TEST(ColorFromBgr, ReadsBlueFromTheHighByteAndRedFromTheLow)
{
    EXPECT_EQ(colorFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromBgr(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromBgr(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(colorFromBgr(0x414141), QColor(0x41, 0x41, 0x41));
}

QImage paint(SmoothButton& button)
{
    button.resize(120, 60);
    return button.grab().toImage();
}

TEST(SmoothButton, PaintsFaceInsideBevelAndDarkensWhenPressed)
{
    SmoothButton button;
    button.setFaceColor(QColor(200, 40, 40));
    button.setBevelColor(QColor(0, 0, 255));
    button.setGlowPercent(0);
    const QImage up = paint(button);
    EXPECT_EQ(up.pixelColor(60, 45), QColor(200, 40, 40));
    EXPECT_EQ(up.pixelColor(1, 30), QColor(0, 0, 255));

    button.setDown(true);
    const QImage down = paint(button);
    EXPECT_LT(down.pixelColor(60, 45).red(), 200);
    EXPECT_EQ(down.pixelColor(1, 30), QColor(0, 0, 255));
}

TEST(SmoothButton, GlowLightensTheUpperHalfByItsPercentage)
{
    SmoothButton button;
    button.setFaceColor(QColor(40, 40, 120));
    int previous = -1;
    for (int glow : { 0, 30, 60, 100 }) {
        button.setGlowPercent(glow);
        const int top = paint(button).pixelColor(60, 6).red();
        EXPECT_GT(top, previous) << "glow " << glow;
        previous = top;
    }
    EXPECT_EQ(paint(button).pixelColor(60, 45), QColor(40, 40, 120)) << "the lower half keeps the face";
    button.setGlowPercent(250);
    EXPECT_EQ(button.glowPercent(), 100);
}

} // namespace
