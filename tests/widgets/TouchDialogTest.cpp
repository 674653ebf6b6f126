#include "widgets/TouchDialog.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace
{

struct KeyCase {
    const char* name;
    int key;
    TouchDialog::EscapeKey escape;
    bool closes;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TouchDialogKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

// A default button is there to be pressed by Enter in a standard dialog.
TEST_P(TouchDialogKeyTest, OnlyEscapeWhereAskedClosesTheDialog)
{
    const KeyCase c = GetParam();
    TouchDialog dialog(nullptr, TouchDialog::CloseButton::Hidden, c.escape);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        ++pressed;
        dialog.accept();
    });
    dialog.show();
    modal::pressKey(&dialog, c.key);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(dialog.isVisible(), !c.closes);
    if (c.closes) {
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TouchDialogKeyTest,
    ::testing::Values(KeyCase { "Escape", Qt::Key_Escape, TouchDialog::EscapeKey::Ignored, false },
        KeyCase { "Return", Qt::Key_Return, TouchDialog::EscapeKey::Ignored, false },
        KeyCase { "Enter", Qt::Key_Enter, TouchDialog::EscapeKey::Ignored, false },
        KeyCase { "EscapeThatCloses", Qt::Key_Escape, TouchDialog::EscapeKey::Closes, true },
        KeyCase { "ReturnWhereEscapeCloses", Qt::Key_Return, TouchDialog::EscapeKey::Closes, false },
        KeyCase { "EnterWhereEscapeCloses", Qt::Key_Enter, TouchDialog::EscapeKey::Closes, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TouchDialog, WithoutAnOwnerBelongsToTheActiveWindow)
{
    QWidget active;
    active.show();
    QApplication::setActiveWindow(&active);
    ASSERT_EQ(QApplication::activeWindow(), &active);

    TouchDialog orphan(nullptr);
    EXPECT_EQ(orphan.parentWidget(), &active);
    QWidget owner;
    TouchDialog owned(&owner);
    EXPECT_EQ(owned.parentWidget(), &owner);
}

TEST(TouchDialog, TitleBarCarriesTheCaptionAndTheCloseButtonOnlyWhenAsked)
{
    for (const auto closeButton : { TouchDialog::CloseButton::Hidden, TouchDialog::CloseButton::Shown }) {
        TouchDialog dialog(nullptr, closeButton);
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), closeButton == TouchDialog::CloseButton::Shown);
    }
}

TEST(TouchDialog, CentresOnTheOwnersScreen)
{
    QWidget owner;
    owner.show();
    TouchDialog dialog(&owner);
    dialog.setFixedSize(300, 120);
    ASSERT_NE(dialog.ownerScreen(), nullptr);
    EXPECT_EQ(dialog.ownerScreen(), owner.screen());
    dialog.centerOnOwnerScreen();
    EXPECT_EQ(dialog.geometry().center(), dialog.ownerScreen()->availableGeometry().center());
}

} // namespace
