/*
 * Tests TdcTouchButton and its TouchButtonState helper by sending them synthetic mouse and enter
 * events and by grabbing rendered images. The helpers send events at the widget's centre and read
 * the pixel at the image's centre, comparing colours with a per-channel tolerance. The state tests
 * move through portions with setCurrentPortionID, setIncluded and setCurrentMultiPortion. A
 * fixture builds quarters and then changes the portion size to check how parts merge and split.
 * Other tests cover click dispatch, caption and product-code rules, compression widths, the
 * fresh-list mark and default property values.
 */
#include "widgets/BgrColor.h"
#include "widgets/dcTouchButton.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <set>

namespace
{

void mouse(QWidget* w, QEvent::Type type)
{
    // The centre is used for both the local and the global position, so the event lands inside the
    // button whatever its size.
    const QPointF local = QRectF(w->rect()).center();
    // A release reports no buttons still held, while a press or double-click reports the left
    // button held, as a real left click would.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Two fast taps: the platform reports the second press as a double click.
void tapTwiceQuickly(QWidget* w)
{
    mouse(w, QEvent::MouseButtonPress);
    mouse(w, QEvent::MouseButtonRelease);
    // The second press arrives only as a double-click event with no separate press, so a handler
    // that counts presses has to catch this event as well.
    mouse(w, QEvent::MouseButtonDblClick);
    mouse(w, QEvent::MouseButtonRelease);
}

TEST(TouchButton, OnAllClickCountsAFastSecondTapAsASecondPress)
{
    TdcTouchButton key;
    key.setCaption(QStringLiteral("7"));
    QStringList pressed;
    // The handler set through setOnAllClick must also fire for the double-click, so two taps give
    // two entries.
    key.setOnAllClick([&](TdcTouchButton* Sender) { pressed << Sender->Caption(); });
    tapTwiceQuickly(&key);
    EXPECT_EQ(pressed, QStringList({ QStringLiteral("7"), QStringLiteral("7") }));
}

TEST(TouchButton, OnAllClickKeepsADoubleClickHandlerSetBefore)
{
    TdcTouchButton key;
    int clicks = 0;
    int doubles = 0;
    // The double-click handler is set first, and setOnAllClick must not replace it: the first tap
    // reaches the click handler and the second reaches the double-click handler.
    key.setOnDblClick([&](TdcTouchButton*) { ++doubles; });
    key.setOnAllClick([&](TdcTouchButton*) { ++clicks; });
    tapTwiceQuickly(&key);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
}

TEST(TouchButton, CaptionKeepsTheFirstOneAsOriginal)
{
    TdcTouchButton key;
    key.setCaption(QStringLiteral("Fries"));
    // A second setCaption changes Caption, but OriginalCaption keeps the first text.
    key.setCaption(QStringLiteral("Chips"));
    EXPECT_EQ(key.Caption(), QStringLiteral("Chips"));
    EXPECT_EQ(key.OriginalCaption(), QStringLiteral("Fries"));
}

TEST(TouchButton, ButtonStyleSetsTheSpeedButtonsLookAndFollowsTheFaceColour)
{
    const QColor red = colorFromBgr(0x6060CC);
    const QColor blue = colorFromBgr(0xFAC163);
    // Each row maps a touch style to the SpeedButtonStyle it should paint, plus its light and
    // shadow colours. Only tbsCurveOut's shadow follows the face, which is checked by changing the
    // face from red to blue after the style is set.
    const struct {
        TtbsButtonStyle style;
        SpeedButtonStyle painted;
        QColor light, shadow; // invalid: the face colour
    } cases[] = {
        { tbsStandard, bsNormal, Qt::white, Qt::black },
        { tbsFlat, bsNormal, Qt::black, Qt::black },
        { tbsCurveOut, bsKDE, Qt::white, QColor() },
        { tbsCurveIn, bsModern, Qt::white, Qt::black },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        TdcTouchButton key;
        key.setFaceColor(red);
        key.setButtonStyle(c.style);
        EXPECT_EQ(key.Style(), c.painted);
        EXPECT_EQ(key.lightColor(), c.light);
        EXPECT_EQ(key.shadowColor(), c.shadow.isValid() ? c.shadow : red);
        EXPECT_EQ(key.color(), red);
        // Changing the face after the style must update color() and any shadow that tracks the
        // face.
        key.setFaceColor(blue);
        EXPECT_EQ(key.shadowColor(), c.shadow.isValid() ? c.shadow : blue);
        EXPECT_EQ(key.color(), blue);
    }

    // tbsNone leaves the look it finds.
    TdcTouchButton key;
    // tbsNone after tbsCurveOut keeps bsKDE, and a face colour set afterwards does not reach
    // color().
    key.setButtonStyle(tbsCurveOut);
    key.setButtonStyle(tbsNone);
    key.setFaceColor(red);
    EXPECT_EQ(key.Style(), bsKDE);
    EXPECT_NE(key.color(), red);
}

TEST(TouchButtonPortions, CaptionShowsNoAddOrTheTicketCommentByTheIncludedState)
{
    // When the item is included by default, turning it off shows "No" plus the caption in the
    // Included colour, and turning it on shows the plain caption in the Unchanged colour.
    TouchButtonState s;
    s.noteCaption(QStringLiteral("Onions"));
    s.IncludedDefault = true;
    s.setIncluded(false);
    TouchCaption c = s.captionFor(true, 0);
    EXPECT_EQ(c.text, QStringLiteral("No Onions"));
    EXPECT_EQ(c.color, TouchCaptionColor::Included);
    s.setIncluded(true);
    c = s.captionFor(true, 0);
    EXPECT_EQ(c.text, QStringLiteral("Onions"));
    EXPECT_EQ(c.color, TouchCaptionColor::Unchanged);

    s.IncludedDefault = false;
    // When the item is not included by default, "Add" appears with 0 as the second argument but
    // not with 2.
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Add Onions"));
    EXPECT_EQ(s.captionFor(true, 2).text, QStringLiteral("Onions"));
    // ButtonType 6 suppresses "Add". A TicketComment then replaces the caption, but only while the
    // item is included.
    s.ButtonType = 6;
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Onions"));
    s.TicketComment = QStringLiteral("Extra crispy");
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Extra crispy"));
    s.setIncluded(false);
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Onions"));
    s.setIncluded(true);
    // With false as the first argument, the text stays the same but the colour becomes Face
    // instead of Unchanged.
    c = s.captionFor(false, 0);
    EXPECT_EQ(c.text, QStringLiteral("Onions"));
    EXPECT_EQ(c.color, TouchCaptionColor::Face);
}

// Quarters (size 2) back to halves (size 1): the parts 1+2 and 3+4 merge.
class PortionSizeTest : public ::testing::Test
{
protected:
    TouchButtonState s;
    // Selects a portion, then sets its included flag and multiplier. A failed ASSERT returns only
    // from this helper, so the calling test carries on.
    void part(int id, bool included, int multiple)
    {
        ASSERT_TRUE(s.setCurrentPortionID(id));
        s.setIncluded(included);
        s.setCurrentMultiPortion(multiple);
    }
    // Builds quarters in which parts 1 and 2 agree (both included, multiplier 2) and parts 3 and 4
    // disagree, with id 0 holding the whole.
    void quartersWithHalvesThatDisagree(bool wholeIncluded)
    {
        s.InGrid = true;
        s.setCurrentPortionSize(2);
        part(0, wholeIncluded, 1);
        part(1, true, 2);
        part(2, true, 2);
        part(3, true, 1);
        part(4, false, 1);
    }
};

TEST_F(PortionSizeTest, MergingQuartersIntoHalvesKeepsWhatBothHalvesAgreedOn)
{
    quartersWithHalvesThatDisagree(true);
    // Because parts 3 and 4 disagree, HasPortionChangeConflict(1) is true before the size changes.
    EXPECT_TRUE(s.HasPortionChangeConflict(1));
    s.setCurrentPortionSize(1);
    // Half 1 takes the state that quarters 1 and 2 agreed on (included, multiplier 2). Half 2,
    // built from the disagreeing 3 and 4, ends up not included, and ids 3 and 4 also read as not
    // included.
    EXPECT_TRUE(s.GetButtonData(1).IsIncluded);
    EXPECT_EQ(s.GetButtonData(1).MultiPortion, 2);
    EXPECT_FALSE(s.GetButtonData(2).IsIncluded);
    EXPECT_FALSE(s.GetButtonData(3).IsIncluded);
    EXPECT_FALSE(s.GetButtonData(4).IsIncluded);
    EXPECT_TRUE(s.WholeIncluded());
}

TEST_F(PortionSizeTest, MergingWhileTheWholeIsNotIncludedIncludesItFromItsHalves)
{
    // With the whole off, merging includes the whole and resets every part to not included with
    // multiplier 1.
    quartersWithHalvesThatDisagree(false);
    s.setCurrentPortionSize(1);
    EXPECT_TRUE(s.WholeIncluded());
    for (int id = 1; id <= 4; ++id) {
        EXPECT_FALSE(s.GetButtonData(id).IsIncluded) << id;
        EXPECT_EQ(s.GetButtonData(id).MultiPortion, 1) << id;
    }
}

TEST_F(PortionSizeTest, SplittingHalvesIntoQuartersCopiesEachHalfAndConflictsNever)
{
    // The halves are set up without a conflict. Splitting copies half 1 to quarters 1 and 2 and
    // half 2 to quarters 3 and 4. Index 0 of both arrays is padding, so ids index them directly.
    s.setCurrentPortionSize(1);
    part(1, true, 3);
    part(2, false, 2);
    EXPECT_FALSE(s.HasPortionChangeConflict(2));
    s.setCurrentPortionSize(2);
    const int multiples[] = { 0, 3, 3, 2, 2 };
    const bool included[] = { false, true, true, false, false };
    for (int id = 1; id <= 4; ++id) {
        EXPECT_EQ(s.GetButtonData(id).IsIncluded, included[id]) << id;
        EXPECT_EQ(s.GetButtonData(id).MultiPortion, multiples[id]) << id;
    }
    // Out of range: the current portion's data, and the selection stays.
    EXPECT_FALSE(s.setCurrentPortionID(5));
    // The rejected id leaves portion 2 selected, so GetButtonData(7) returns portion 2's
    // multiplier, 3.
    EXPECT_EQ(s.CurrentPortionID(), 2);
    EXPECT_EQ(s.GetButtonData(7).MultiPortion, 3);
}

TEST(TouchButtonPortions, IncludingTheWholeInAGridCarriesTheParts)
{
    TouchButtonState s;
    s.InGrid = true;
    // In a grid, including the whole marks parts 1 to 4 as included and sets TempIncludedDefault
    // on each. Outside a grid, part 1 stays not included.
    s.setIncluded(true);
    for (int id = 1; id <= 4; ++id) {
        EXPECT_TRUE(s.GetButtonData(id).IsIncluded) << id;
        EXPECT_TRUE(s.GetButtonData(id).TempIncludedDefault) << id;
    }
    TouchButtonState loose;
    loose.setIncluded(true);
    EXPECT_FALSE(loose.GetButtonData(1).IsIncluded);
}

TEST(TouchButtonPortions, BadgeShowsOnADownButtonAndAnUpButtonDropsTheMultiplier)
{
    TouchButtonState s;
    s.InGrid = true;
    s.setCurrentMultiPortion(3);
    // takeBadge(true) returns the multiplier as text and keeps it. takeBadge(false) returns an
    // empty string and resets the multiplier to 1. A multiplier of -1 shows " LT ".
    EXPECT_EQ(s.takeBadge(true), QStringLiteral(" 3x "));
    EXPECT_EQ(s.CurrentMultiPortion(), 3);
    EXPECT_EQ(s.takeBadge(false), QString());
    EXPECT_EQ(s.CurrentMultiPortion(), 1);
    s.setCurrentMultiPortion(-1);
    EXPECT_EQ(s.takeBadge(true), QStringLiteral(" LT "));
}

TEST(TouchButton, IncludingAGroupedButtonLeavesItsGroupOnThatPortionNotIncluded)
{
    QWidget panel;
    auto make = [&](int group, int portion) {
        auto* b = new TdcTouchButton(&panel);
        b->setCaption(QStringLiteral("Sauce"));
        b->setGroupIndex(group);
        b->setCurrentPortionID(portion);
        b->setIncluded(true);
        return b;
    };
    // The four buttons share a parent and each make call includes its button. Including chosen
    // must turn off only same, which shares both group 1 and portion 0 with it.
    TdcTouchButton* same = make(1, 0);
    TdcTouchButton* otherPortion = make(1, 2);
    TdcTouchButton* otherGroup = make(2, 0);
    TdcTouchButton* chosen = make(1, 0);
    EXPECT_TRUE(chosen->Included());
    EXPECT_FALSE(same->Included());
    EXPECT_TRUE(otherPortion->Included());
    EXPECT_TRUE(otherGroup->Included());

    // A tap leaves an ungrouped button down exactly while it is included.
    TdcTouchButton loose(&panel);
    // The handler toggles inclusion, and after each press-release pair the down state matches it.
    loose.setOnAllClick([](TdcTouchButton* b) { b->setIncluded(!b->Included()); });
    mouse(&loose, QEvent::MouseButtonPress);
    mouse(&loose, QEvent::MouseButtonRelease);
    EXPECT_TRUE(loose.speedButtonDown());
    mouse(&loose, QEvent::MouseButtonPress);
    mouse(&loose, QEvent::MouseButtonRelease);
    EXPECT_FALSE(loose.speedButtonDown());
}

// The pointer comes over the button.
void enter(QWidget* w)
{
    const QPointF local = QRectF(w->rect()).center();
    // The centre is passed as both the local and the window position.
    QEnterEvent event(local, local, w->mapToGlobal(local));
    QApplication::sendEvent(w, &event);
}

QImage picture(TdcTouchButton& key)
{
    return key.grab().toImage();
}

// The first row below the upper half, where every style shows its face colour.
QColor middle(const QImage& image)
{
    // For an even height, height / 2 is the first row of the lower half; for example, a height of
    // 64 gives row 32.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor& a, const QColor& b)
{
    // Allows 12 levels on each channel, so a centre shaded by a few levels still counts as the
    // expected colour.
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

const SpeedButtonStyle kAllStyles[] = { bsNormal, bsEncarta, bsKDE, bsModern, bsOld, bsShape, bsQuicken };

TEST(TouchButton, EveryStylePaintsItsOwnLookWithTheDownAndHotTrackColours)
{
    const QColor face = colorFromBgr(0x6060CC);
    const QColor downFace(20, 140, 40);
    const QColor hotFace(30, 60, 200);
    std::set<QByteArray> looks;
    for (const SpeedButtonStyle style : kAllStyles) {
        SCOPED_TRACE(int(style));
        TdcTouchButton key;
        key.setFaceColor(face);
        key.setButtonStyle(tbsStandard);
        key.setBorderWidth(4);
        key.setStyle(style);
        key.setDownColor(downFace);
        key.setHotTrackColor(hotFace);
        const QImage up = picture(key);
        EXPECT_TRUE(near(middle(up), face)) << middle(up).name().toStdString();
        // The raw bytes of each up picture go into a set, where identical renderings collapse into
        // one entry, so the final size check finds two styles that paint alike.
        looks.insert(QByteArray(reinterpret_cast<const char*>(up.constBits()), up.sizeInBytes()));

        // Hot-tracking only when the button asks for it.
        enter(&key);
        // Without hover enabled, an enter event must leave the picture byte-identical.
        EXPECT_EQ(picture(key), up);
        key.setHoverEnabled(true);
        enter(&key);
        EXPECT_TRUE(near(middle(picture(key)), hotFace)) << middle(picture(key)).name().toStdString();

        // Down wins over hot.
        key.setSpeedButtonDown(true);
        EXPECT_TRUE(near(middle(picture(key)), downFace)) << middle(picture(key)).name().toStdString();
        // Leave ends hot-tracking, so once down is released the picture must match the original up
        // picture exactly.
        QApplication::sendEvent(&key, std::make_unique<QEvent>(QEvent::Leave).get());
        key.setSpeedButtonDown(false);
        EXPECT_EQ(picture(key), up);
    }
    EXPECT_EQ(looks.size(), std::size(kAllStyles)) << "two styles paint alike";
}

TEST(TouchButton, UnsetDownAndHotTrackColoursDarkenAndLightenTheFace)
{
    TdcTouchButton key;
    key.setFaceColor(QColor(120, 120, 120));
    key.setButtonStyle(tbsStandard);
    key.setHoverEnabled(true);
    // value() is HSV brightness. With no down or hot-track colours set, hovering must brighten the
    // up face and pressing must darken it.
    const int up = middle(picture(key)).value();
    enter(&key);
    EXPECT_GT(middle(picture(key)).value(), up);
    key.setSpeedButtonDown(true);
    EXPECT_LT(middle(picture(key)).value(), up);
}

TEST(TouchButton, SizeIndexPicksTheProductCodeAndASizeWithoutOneCannotBeSold)
{
    QWidget panel;
    TdcTouchButton key(&panel);
    key.setCaption(QStringLiteral("Cola"));
    // A fresh button has no code. setProductCode on an empty list creates the list with that code
    // at size 0.
    EXPECT_EQ(key.ProductCode(), QString());
    // The first code of an empty list is size 0.
    key.setProductCode(QStringLiteral("C-S"));
    EXPECT_EQ(key.ProductCodeList(), QStringList({ QStringLiteral("C-S") }));
    EXPECT_EQ(key.SizeIndex(), 0);

    // The third size has an empty code.
    key.setProductCodeList({ QStringLiteral("C-S"), QStringLiteral("C-M"), QString() });
    key.setSizeIndex(1);
    EXPECT_EQ(key.SizeIndex(), 1);
    EXPECT_EQ(key.ProductCode(), QStringLiteral("C-M"));
    // setProductCode replaces the code at the current size index, here index 1.
    key.setProductCode(QStringLiteral("C-M2"));
    EXPECT_EQ(key.ProductCodeList(), QStringList({ QStringLiteral("C-S"), QStringLiteral("C-M2"), QString() }));

    key.setIncluded(true);
    EXPECT_EQ(key.Caption(), QStringLiteral("Add Cola"));
    // Choosing the size that has an empty code disables the button, clears inclusion and drops
    // "Add" from the caption.
    key.setSizeIndex(2);
    EXPECT_EQ(key.SizeIndex(), 2);
    EXPECT_FALSE(key.isEnabled());
    EXPECT_FALSE(key.Included());
    EXPECT_EQ(key.Caption(), QStringLiteral("Cola"));

    // Outside the list: size 0, and the button stays as it was.
    key.setSizeIndex(5);
    EXPECT_EQ(key.SizeIndex(), 0);
    EXPECT_EQ(key.ProductCode(), QStringLiteral("C-S"));
    // Indexes 5 and -1 both read back as 0, yet the button stays disabled until a size with a
    // code, such as 1, is chosen.
    EXPECT_FALSE(key.isEnabled());
    key.setSizeIndex(-1);
    EXPECT_EQ(key.SizeIndex(), 0);
    key.setSizeIndex(1);
    EXPECT_TRUE(key.isEnabled());

    // A shorter list leaves the size pointing nowhere: no code, nothing replaced.
    key.setProductCodeList({ QStringLiteral("X") });
    EXPECT_EQ(key.ProductCode(), QString());
    key.setProductCode(QStringLiteral("Y"));
    EXPECT_EQ(key.ProductCodeList(), QStringList({ QStringLiteral("X") }));
}

TEST(TouchButton, CompressingNarrowsFromTheFirstWidthAndDecompressingRestoresIt)
{
    TdcTouchButton key;
    ASSERT_EQ(key.width(), 175);
    EXPECT_FALSE(key.IsCompressed());
    // Before any compression, OriginalWidth reports the current width.
    key.resize(160, 64);
    EXPECT_EQ(key.OriginalWidth(), 160) << "nothing remembered yet";
    key.resize(175, 64);

    // Compressing by 40 from 175 gives 135 and remembers 175. A second call works from 175 again,
    // not from 135, which would give 95.
    key.CompressButton(40);
    EXPECT_EQ(key.width(), 135);
    EXPECT_TRUE(key.IsCompressed());
    EXPECT_EQ(key.OriginalWidth(), 175);
    key.CompressButton(40);
    EXPECT_EQ(key.width(), 135) << "from the first width, not the narrowed one";
    key.DeCompressButton();
    EXPECT_EQ(key.width(), 175);
    EXPECT_FALSE(key.IsCompressed());

    TdcTouchButton wide;
    // 175 - 200 would be -25, so the width stays at 175 and the button is not marked compressed.
    // The width is still remembered, so the later resize to 150 reads as compressed.
    wide.CompressButton(200);
    EXPECT_EQ(wide.width(), 175);
    EXPECT_FALSE(wide.IsCompressed());
    wide.resize(150, 64);
    EXPECT_EQ(wide.OriginalWidth(), 175) << "the width was remembered";
    EXPECT_TRUE(wide.IsCompressed());
    wide.DeCompressButton();
    EXPECT_EQ(wide.width(), 175);

    TdcTouchButton never;
    // Decompressing a button that was never compressed keeps its width.
    never.DeCompressButton();
    EXPECT_EQ(never.width(), 175);
}

TEST(TouchButton, FreshListCountTurnsWhiteOnRedAtOrBelowItsThreshold)
{
    const QColor red = colorFromBgr(0x0000FF);
    // The text shows the count in short form (2.5, -1, 1E20). The mark warns when the count is at
    // or below the threshold: with threshold 0, 2.5 and 1e20 are above it and -1 is below.
    const struct {
        double count, threshold;
        const char* text;
        bool warning;
    } cases[] = {
        { 2, 3, "2", true },
        { 3, 3, "3", true },
        { 4, 3, "4", false },
        { 2.5, 0, "2.5", false },
        { -1, 0, "-1", true },
        { 1e20, 0, "1E20", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FreshListMark mark = freshListMark(c.count, c.threshold);
        EXPECT_EQ(mark.text, QString::fromLatin1(c.text));
        // A mark without a warning has black text and an invalid QColor as its background.
        EXPECT_EQ(mark.textColor, c.warning ? QColor(Qt::white) : QColor(Qt::black));
        EXPECT_EQ(mark.background, c.warning ? red : QColor());
    }

    // Painted at the top right, only on a button on the fresh list.
    TdcTouchButton key;
    key.setButtonStyle(tbsStandard);
    key.setFreshListCount(2);
    key.setFreshListThreshold(3);
    // A point 34 pixels in from the right edge and 4 rows down lies where the mark is drawn.
    const QPoint inMark(key.width() - 34, 4);
    EXPECT_NE(picture(key).pixelColor(inMark), red);
    // Red appears only once the button is on the fresh list. A threshold of 1 then puts the count
    // of 2 above it, and the red goes away.
    key.setOnFreshList(true);
    EXPECT_EQ(picture(key).pixelColor(inMark), red);
    key.setFreshListThreshold(1);
    EXPECT_NE(picture(key).pixelColor(inMark), red);
}

TEST(TouchButton, CreatedWithTheKeypadDefaultsAndKeepsWhatTheOrderScreensSet)
{
    TdcTouchButton key;
    EXPECT_EQ(key.size(), QSize(175, 64));
    EXPECT_EQ(key.BorderWidth(), 0);
    EXPECT_EQ(key.IncludedColor(), colorFromBgr(0x008000));
    EXPECT_TRUE(key.UseAddWord());
    EXPECT_FALSE(key.HoverEnabled());
    EXPECT_EQ(key.MenuNumber(), 0);
    EXPECT_EQ(key.SizeIndex(), 0);
    EXPECT_TRUE(key.ProductCodeList().isEmpty());
    EXPECT_TRUE(key.SuperButtonData().isEmpty());
    EXPECT_FALSE(key.OnFreshList());

    // Each value from 3 to 10 is different, so every getter is checked against its own setter.
    key.setBuildOrder(3);
    key.setButtonGroup(4);
    key.setButtonString(QStringLiteral("free text"));
    key.setGridCol(5);
    key.setGridRow(6);
    key.setMenuGroup(7);
    key.setMenuNumber(8);
    key.setMultiplePortion(true);
    key.setPartialPortion(true);
    key.setProductChangesPrice(true);
    key.setSelectionRequired(true);
    key.setButtonLeader(true);
    key.setButtonLeaderFamily(QStringLiteral("Burgers"));
    key.setSuperButtonData({ QStringLiteral("a"), QStringLiteral("b") });
    key.setPresetFamily(true);
    key.setPrepLocation(9);
    key.setFreeCountingWeight(10);
    EXPECT_EQ(key.BuildOrder(), 3);
    EXPECT_EQ(key.ButtonGroup(), 4);
    EXPECT_EQ(key.ButtonString(), QStringLiteral("free text"));
    EXPECT_EQ(key.GridCol(), 5);
    EXPECT_EQ(key.GridRow(), 6);
    EXPECT_EQ(key.MenuGroup(), 7);
    EXPECT_EQ(key.MenuNumber(), 8);
    EXPECT_TRUE(key.MultiplePortion());
    EXPECT_TRUE(key.PartialPortion());
    EXPECT_TRUE(key.ProductChangesPrice());
    EXPECT_TRUE(key.SelectionRequired());
    EXPECT_TRUE(key.ButtonLeader());
    EXPECT_EQ(key.ButtonLeaderFamily(), QStringLiteral("Burgers"));
    EXPECT_EQ(key.SuperButtonData(), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(key.PresetFamily());
    EXPECT_EQ(key.PrepLocation(), 9);
    EXPECT_EQ(key.FreeCountingWeight(), 10);
    // Nothing they hold changes the caption or the look.
    EXPECT_EQ(key.Caption(), QString());
}

// A press that travels past the drag distance on an automatic button is a
// drag, never a click; a still tap is still a click, and a manual button
// clicks however far the finger slid inside it.
TEST(TouchButton, DragModeAutomaticTurnsAMovingPressIntoADragInsteadOfAClick)
{
    struct Case {
        TDragMode mode;
        int travel;
        int clicks;
    };
    // far is 5 pixels more than the platform drag distance, so on an automatic button the move
    // counts as a drag.
    const int far = QApplication::startDragDistance() + 5;
    const Case cases[] = { { dmManual, far, 1 }, { dmAutomatic, 0, 1 }, { dmAutomatic, far, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", travel " << c.travel);
        TdcTouchButton key;
        key.resize(120, 80);
        // dmManual is the default mode.
        EXPECT_EQ(key.DragMode(), dmManual);
        key.setDragMode(c.mode);
        int clicks = 0;
        key.setOnAllClick([&](TdcTouchButton*) { ++clicks; });
        const QPointF from(20, 40);
        const QPointF to = from + QPointF(c.travel, 0);
        QMouseEvent press(
            QEvent::MouseButtonPress, from, key.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&key, &press);
        // The move names no changed button but reports the left button held, as a real drag does.
        QMouseEvent move(QEvent::MouseMove, to, key.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&key, &move);
        QMouseEvent release(
            QEvent::MouseButtonRelease, to, key.mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&key, &release);
        EXPECT_EQ(clicks, c.clicks);
        // Whether the press ended as a click or a drag, the button must not stay down after the
        // release.
        EXPECT_FALSE(key.isDown());
    }
}

} // namespace
