#include "timeclock/PositionClockIn.h"
#include "support/ModalDriver.h"
#include "timeclock/TimeClockDbTest.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/TouchDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

namespace
{

struct ChooserCase {
    const char* name;
    QString title, title2, title3;
    QStringList shown; // captions of the visible buttons, top down
    QList<int> tags;
    int press; // 0-based among the visible buttons
    int chosen;
};

class PositionClockInTest : public TimeClockDbTest
{
};

TEST_P(PositionClockInTest, ShowsAButtonPerTitleTaggedWithItsPosition)
{
    const ChooserCase cases[] = {
        { "Cook, none, Host", "Cook", "", "Host", { "Cook", "Host" }, { 1, 3 }, 1, 3 },
        { "three titles", "Cook", "Grill", "Host", { "Cook", "Grill", "Host" }, { 1, 2, 3 }, 1, 2 },
        { "only the second", "", "Server", "", { "Server" }, { 2 }, 0, 2 },
        { "a blank title is none", "   ", "Server", "Host", { "Server", "Host" }, { 2, 3 }, 0, 2 },
    };
    int n = 0;
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QString::number(300 + n++);
        addStaff(code, code, 1, QStringLiteral("Pat"), QStringLiteral("Lee"), c.title, c.title2, c.title3);
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Choose Clock In Position"));
            QList<SmoothButton*> visible;
            for (int i = 1; i <= 3; ++i) {
                auto* b = modal::child<SmoothButton>(dlg, QStringLiteral("btnPosition%1").arg(i));
                ASSERT_NE(b, nullptr);
                if (b->isVisible())
                    visible << b;
                else
                    EXPECT_EQ(tagOf(b), 0);
            }
            QStringList captions;
            QList<int> tags;
            for (SmoothButton* b : visible) {
                captions << b->text();
                tags << tagOf(b);
            }
            EXPECT_EQ(captions, c.shown);
            EXPECT_EQ(tags, c.tags);
            // The dialog ends the same distance below its last button.
            ASSERT_FALSE(visible.isEmpty());
            const QRect client = static_cast<TouchDialog*>(dlg)->clientArea();
            EXPECT_EQ(client.bottom() - visible.last()->geometry().bottom(), 314 - 294 - 1);
            modal::click(visible.value(c.press));
        });
        EXPECT_EQ(ChoosePosition(data(), nullptr, code), c.chosen);
        EXPECT_TRUE(driver.done());
    }
}

TEST_P(PositionClockInTest, ClosingWithoutAChoiceGivesTheFirstPosition)
{
    addStaff(QStringLiteral("101"), QStringLiteral("1111"), 1, QStringLiteral("James"), QStringLiteral("Carter"),
        QString(), QStringLiteral("Grill"), QStringLiteral("Host"));
    ModalDriver driver;
    driver.then([](QWidget* dlg) { dlg->close(); });
    EXPECT_EQ(ChoosePosition(data(), nullptr, QStringLiteral("101")), 1);
    EXPECT_TRUE(driver.done());
}

// No Cancel on the chooser: Escape must not pass for a choice of the first
// title, which may be blank; neither is there a close box.
TEST_P(PositionClockInTest, EscapeAndTheTitleBarCannotChoose)
{
    addStaff(QStringLiteral("101"), QStringLiteral("1111"), 1, QStringLiteral("James"), QStringLiteral("Carter"),
        QString(), QStringLiteral("Grill"), QStringLiteral("Host"));
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        EXPECT_FALSE(dlg->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        modal::pressKey(dlg, Qt::Key_Escape);
        modal::pressKey(modal::findChildWidget(dlg, QStringLiteral("btnPosition1")), Qt::Key_Escape);
    });
    driver.then([](QWidget* dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("formPositionClockIn"));
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnPosition2")));
    });
    EXPECT_EQ(ChoosePosition(data(), nullptr, QStringLiteral("101")), 3);
    EXPECT_TRUE(driver.done());
}

TEST_P(PositionClockInTest, UnknownCodeSaysSoAndGivesTheFirstPosition)
{
    ModalDriver driver;
    driver.then([](QWidget* msg) {
        EXPECT_EQ(msg->windowTitle(), QStringLiteral("Information"));
        EXPECT_EQ(modal::child<QLabel>(msg, QStringLiteral("labMessage"))->text(), QStringLiteral("No Staff found"));
        modal::click(modal::child<QAbstractButton>(msg, QStringLiteral("sbOK")));
    });
    EXPECT_EQ(ChoosePosition(data(), nullptr, QStringLiteral("999")), 1);
    EXPECT_TRUE(driver.done());
}

CVN_DB_TEST_SUITE(PositionClockInTest);

} // namespace
