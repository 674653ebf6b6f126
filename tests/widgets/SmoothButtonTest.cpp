/*
 * Tests a painted button, a BGR-to-RGB colour helper and two contrast helpers. Each SmoothButton
 * test sets colours on a fresh button, renders it at 120x60 through paint and reads single pixels,
 * so every expected face, bevel and glow position depends on that fixed size. contrastRatio and
 * relativeLuminance are checked directly. The disabled-caption test checks both the colour the
 * button chooses and the pixels it actually paints.
 */
#include "widgets/SmoothButton.h"
#include "widgets/BgrColor.h"
#include "widgets/ColorContrast.h"

#include <QImage>
#include <gtest/gtest.h>

namespace
{

TEST(ColorFromBgr, ReadsBlueFromTheHighByteAndRedFromTheLow)
{
    // Byte order traced: 0x0000FF has 0xFF in its low byte, which lands in red, and 0x123456 gives
    // red 0x56, green 0x34, blue 0x12. A grey with three equal bytes comes out unchanged.
    EXPECT_EQ(colorFromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromBgr(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromBgr(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(colorFromBgr(0x414141), QColor(0x41, 0x41, 0x41));
}

QImage paint(SmoothButton& button)
{
    // Resizing before grab fixes the geometry that all the pixel coordinates assume: x 60 is the
    // horizontal centre, y 45 is in the lower half and y 6 is near the top.
    button.resize(120, 60);
    return button.grab().toImage();
}

TEST(SmoothButton, PaintsFaceInsideBevelAndDarkensWhenPressed)
{
    SmoothButton button;
    button.setFaceColor(QColor(200, 40, 40));
    button.setBevelColor(QColor(0, 0, 255));
    // Glow is set to zero so that the lower-half face pixel can be compared exactly with the
    // colour that was set.
    button.setGlowPercent(0);
    const QImage up = paint(button);
    EXPECT_EQ(up.pixelColor(60, 45), QColor(200, 40, 40));
    // x 1 lies in the outer ring, so it shows the bevel colour rather than the face.
    EXPECT_EQ(up.pixelColor(1, 30), QColor(0, 0, 255));

    button.setDown(true);
    const QImage down = paint(button);
    // Pressing darkens only the face; the bevel pixel must stay exactly as it was.
    EXPECT_LT(down.pixelColor(60, 45).red(), 200);
    EXPECT_EQ(down.pixelColor(1, 30), QColor(0, 0, 255));
}

TEST(SmoothButton, GlowLightensTheUpperHalfByItsPercentage)
{
    SmoothButton button;
    button.setFaceColor(QColor(40, 40, 120));
    int previous = -1;
    // Each step must raise the red value of the top row, so glow has to grow strictly with its
    // percentage. previous starts at -1 so that glow 0 passes.
    for (int glow : { 0, 30, 60, 100 }) {
        button.setGlowPercent(glow);
        const int top = paint(button).pixelColor(60, 6).red();
        EXPECT_GT(top, previous) << "glow " << glow;
        previous = top;
    }
    EXPECT_EQ(paint(button).pixelColor(60, 45), QColor(40, 40, 120)) << "the lower half keeps the face";
    // 250 is out of range and reads back clamped to 100.
    button.setGlowPercent(250);
    EXPECT_EQ(button.glowPercent(), 100);
}

TEST(ColorContrast, FollowsTheWcagFormula)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x37, 0x6a, 0x9c), QColor(0x37, 0x6a, 0x9c)), 1.0, 1e-9);
    // Published values: #777777 on white just misses 4.5, #767676 just makes it.
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // The three primary weights add up to exactly 1.0, so white's luminance is 1.
    EXPECT_NEAR(relativeLuminance(QColor(255, 0, 0)), 0.2126, 1e-4);
    EXPECT_NEAR(relativeLuminance(QColor(0, 255, 0)), 0.7152, 1e-4);
    EXPECT_NEAR(relativeLuminance(QColor(0, 0, 255)), 0.0722, 1e-4);
}

// The most contrasting pixel against the face, which the caption's solid strokes give.
double captionContrast(const QImage& image, const QColor& face)
{
    // Starting at 1.0, the ratio of any colour against itself, means an image with nothing but the
    // face returns 1. The 4-pixel margin keeps the image's outer edge out of the search.
    double best = 1.0;
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), face));
    }
    return best;
}

TEST(SmoothButton, DisabledCaptionReadsOnItsFaceWithoutLookingEnabled)
{
    // The faces run from white to black through light, saturated and dark colours, so the 4.5
    // check is tried against a wide range of backgrounds.
    const QColor faces[] = { Qt::white, QColor(0xA6, 0xBB, 0xF3), QColor(0xFF, 0xE4, 0x78), QColor(0x00, 0xC3, 0x82),
        QColor(0x63, 0xC1, 0xFA), QColor(0xC4, 0, 0), QColor(0x33, 0x33, 0x33), Qt::black };
    for (const QColor& face : faces) {
        SCOPED_TRACE(face.name().toStdString());
        SmoothButton button(QStringLiteral("MMMM"));
        // A large bold caption makes the painted check rest on full-strength glyph pixels.
        button.setFont(QFont(QStringLiteral("Liberation Sans"), 20, QFont::Bold));
        button.setFaceColor(face);
        // With the bevel equal to the face and glow at 0, the caption is the only thing in the
        // picture that can contrast with the face.
        button.setBevelColor(face);
        button.setGlowPercent(0);
        const QColor enabled = button.captionColor();
        button.setEnabled(false);
        const QColor caption = button.captionColor();
        EXPECT_GE(contrastRatio(caption, face), 4.5);
        EXPECT_NE(caption, enabled);
        EXPECT_NE(caption, QColor(Qt::black));
        // What is painted, not only what is chosen.
        EXPECT_GE(captionContrast(paint(button), face), 4.5);
    }
}

} // namespace
