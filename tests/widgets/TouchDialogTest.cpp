/*
 * Tests TouchDialog's keyboard handling and placement. A table of key cases checks that Return and
 * Enter never press the default button, and that Escape closes the dialog only through a Cancel
 * button that is registered with setCancelButton and visible. Two further tests check that a
 * dialog built with no owner takes the active window as its parent, and that centerOnOwnerScreen
 * puts the dialog's centre on the centre of the owner screen's available area. Each test builds
 * its widgets on the stack, shows them, and presses keys through modal::pressKey.
 */
#include "widgets/TouchDialog.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace
{

// Whether the dialog has a Cancel button for Escape, and whether it shows.
enum class Cancel { None, Shown, Hidden };

// One row of the key table: the label shown in test names, the Qt key code pressed, how the Cancel
// button is set up, and whether the dialog must end rejected and hidden.
struct KeyCase {
    const char* name;
    int key;
    Cancel cancel;
    bool closes;
};

// gtest uses PrintTo to show a parameter in failure output; printing only the label keeps that
// short.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class TouchDialogKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

// A default button is there to be pressed by Enter in a standard dialog;
// Escape is the Cancel button's press, and nothing without one.
TEST_P(TouchDialogKeyTest, OnlyEscapeWhereAskedClosesTheDialog)
{
    const KeyCase c = GetParam();
    TouchDialog dialog(nullptr);
    // The buttons are children of the dialog, so Qt deletes them with it.
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    int pressed = 0;
    // Any count above zero means Return or Enter reached the default button, which every row
    // forbids.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
        ++pressed;
        dialog.accept();
    });
    int cancelled = 0;
    if (c.cancel != Cancel::None) {
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        // In the Hidden case the button is still registered, so this row shows that visibility
        // alone decides whether Escape does anything.
        cancel->setVisible(c.cancel == Cancel::Shown);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] {
            ++cancelled;
            dialog.reject();
        });
        dialog.setCancelButton(cancel);
    }
    dialog.show();
    modal::pressKey(&dialog, c.key);
    EXPECT_EQ(pressed, 0);
    // The Cancel handler runs exactly once in the closing row and never in the others.
    EXPECT_EQ(cancelled, c.closes ? 1 : 0);
    EXPECT_EQ(dialog.isVisible(), !c.closes);
    if (c.closes) {
        // The result is checked only when the dialog closed, because a dialog that is still open
        // says nothing by its result.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

// The naming lambda turns each row's label into the test's suffix, for example
// Keys/TouchDialogKeyTest.OnlyEscapeWhereAskedClosesTheDialog/EscapeThatCloses.
INSTANTIATE_TEST_SUITE_P(Keys, TouchDialogKeyTest,
    ::testing::Values(KeyCase { "Escape", Qt::Key_Escape, Cancel::None, false },
        KeyCase { "Return", Qt::Key_Return, Cancel::None, false },
        KeyCase { "Enter", Qt::Key_Enter, Cancel::None, false },
        KeyCase { "EscapeThatCloses", Qt::Key_Escape, Cancel::Shown, true },
        KeyCase { "EscapeWithTheCancelHidden", Qt::Key_Escape, Cancel::Hidden, false },
        KeyCase { "ReturnWhereEscapeCloses", Qt::Key_Return, Cancel::Shown, false },
        KeyCase { "EnterWhereEscapeCloses", Qt::Key_Enter, Cancel::Shown, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TouchDialog, WithoutAnOwnerBelongsToTheActiveWindow)
{
    QWidget active;
    active.show();
    QApplication::setActiveWindow(&active);
    // The test stops here if the platform did not activate the widget, since the orphan check
    // depends on it.
    ASSERT_EQ(QApplication::activeWindow(), &active);

    TouchDialog orphan(nullptr);
    EXPECT_EQ(orphan.parentWidget(), &active);
    QWidget owner;
    TouchDialog owned(&owner);
    EXPECT_EQ(owned.parentWidget(), &owner);
}

TEST(TouchDialog, CentresOnTheOwnersScreen)
{
    QWidget owner;
    owner.show();
    TouchDialog dialog(&owner);
    // A fixed size makes the geometry known before centring, so the two centres can be compared
    // exactly.
    dialog.setFixedSize(300, 120);
    ASSERT_NE(dialog.ownerScreen(), nullptr);
    EXPECT_EQ(dialog.ownerScreen(), owner.screen());
    dialog.centerOnOwnerScreen();
    EXPECT_EQ(dialog.geometry().center(), dialog.ownerScreen()->availableGeometry().center());
}

} // namespace
