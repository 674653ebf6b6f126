#include "widgets/BgrColor.h"
#include "widgets/dcTouchButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

void mouse(QWidget* w, QEvent::Type type)
{
    const QPointF local = QRectF(w->rect()).center();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, w->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Two fast taps: the platform reports the second press as a double click.
void tapTwiceQuickly(QWidget* w)
{
    mouse(w, QEvent::MouseButtonPress);
    mouse(w, QEvent::MouseButtonRelease);
    mouse(w, QEvent::MouseButtonDblClick);
    mouse(w, QEvent::MouseButtonRelease);
}

TEST(TouchButton, OnAllClickCountsAFastSecondTapAsASecondPress)
{
    TdcTouchButton key;
    key.setCaption(QStringLiteral("7"));
    QStringList pressed;
    key.setOnAllClick([&](TdcTouchButton* Sender) { pressed << Sender->Caption(); });
    tapTwiceQuickly(&key);
    EXPECT_EQ(pressed, QStringList({ QStringLiteral("7"), QStringLiteral("7") }));
}

TEST(TouchButton, OnAllClickKeepsADoubleClickHandlerSetBefore)
{
    TdcTouchButton key;
    int clicks = 0;
    int doubles = 0;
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
    key.setCaption(QStringLiteral("Chips"));
    EXPECT_EQ(key.Caption(), QStringLiteral("Chips"));
    EXPECT_EQ(key.OriginalCaption(), QStringLiteral("Fries"));
}

TEST(TouchButton, ButtonStyleSetsTheSpeedButtonsLookAndFollowsTheFaceColour)
{
    const QColor red = colorFromBgr(0x6060CC);
    const QColor blue = colorFromBgr(0xFAC163);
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
        key.setFaceColor(blue);
        EXPECT_EQ(key.shadowColor(), c.shadow.isValid() ? c.shadow : blue);
        EXPECT_EQ(key.color(), blue);
    }

    // tbsNone leaves the look it finds.
    TdcTouchButton key;
    key.setButtonStyle(tbsCurveOut);
    key.setButtonStyle(tbsNone);
    key.setFaceColor(red);
    EXPECT_EQ(key.Style(), bsKDE);
    EXPECT_NE(key.color(), red);
}

TEST(TouchButtonPortions, CaptionShowsNoAddOrTheTicketCommentByTheIncludedState)
{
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
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Add Onions"));
    EXPECT_EQ(s.captionFor(true, 2).text, QStringLiteral("Onions"));
    s.ButtonType = 6;
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Onions"));
    s.TicketComment = QStringLiteral("Extra crispy");
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Extra crispy"));
    s.setIncluded(false);
    EXPECT_EQ(s.captionFor(true, 0).text, QStringLiteral("Onions"));
    s.setIncluded(true);
    c = s.captionFor(false, 0);
    EXPECT_EQ(c.text, QStringLiteral("Onions"));
    EXPECT_EQ(c.color, TouchCaptionColor::Face);
}

// Quarters (size 2) back to halves (size 1): the parts 1+2 and 3+4 merge.
class PortionSizeTest : public ::testing::Test
{
protected:
    TouchButtonState s;
    void part(int id, bool included, int multiple)
    {
        ASSERT_TRUE(s.setCurrentPortionID(id));
        s.setIncluded(included);
        s.setCurrentMultiPortion(multiple);
    }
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
    EXPECT_TRUE(s.HasPortionChangeConflict(1));
    s.setCurrentPortionSize(1);
    EXPECT_TRUE(s.GetButtonData(1).IsIncluded);
    EXPECT_EQ(s.GetButtonData(1).MultiPortion, 2);
    EXPECT_FALSE(s.GetButtonData(2).IsIncluded);
    EXPECT_FALSE(s.GetButtonData(3).IsIncluded);
    EXPECT_FALSE(s.GetButtonData(4).IsIncluded);
    EXPECT_TRUE(s.WholeIncluded());
}

TEST_F(PortionSizeTest, MergingWhileTheWholeIsNotIncludedIncludesItFromItsHalves)
{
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
    EXPECT_EQ(s.CurrentPortionID(), 2);
    EXPECT_EQ(s.GetButtonData(7).MultiPortion, 3);
}

TEST(TouchButtonPortions, IncludingTheWholeInAGridCarriesTheParts)
{
    TouchButtonState s;
    s.InGrid = true;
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
    loose.setOnAllClick([](TdcTouchButton* b) { b->setIncluded(!b->Included()); });
    mouse(&loose, QEvent::MouseButtonPress);
    mouse(&loose, QEvent::MouseButtonRelease);
    EXPECT_TRUE(loose.speedButtonDown());
    mouse(&loose, QEvent::MouseButtonPress);
    mouse(&loose, QEvent::MouseButtonRelease);
    EXPECT_FALSE(loose.speedButtonDown());
}

} // namespace
