/*
 * Checks ScrambleReportPassword's stored form and the AskReportPassword dialog that compares a
 * typed password with it. The dialog cases queue callbacks on a ModalDriver, and each callback
 * acts on the dialog the next time it is shown. FakeMessages records every message shown, so a
 * test can count them. AskReportPassword is expected to return true for the right password and
 * false after Cancel, Escape or a window close.
 */
#include "reports/ReportPassword.h"
#include "support/Fakes.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWindow>
#include <gtest/gtest.h>

namespace
{

TEST(ScrambleReportPasswordTest, StoredFormRules)
{
    // Texts of up to three characters scramble to an empty string, so no password that short can
    // equal a stored form such as the seven-character one used below.
    for (const char* shortText : { "", "a", "ab", "abc" })
        EXPECT_TRUE(ScrambleReportPassword(QString::fromUtf8(shortText)).isEmpty()) << shortText;

    const QString stored = ScrambleReportPassword(QStringLiteral("Secret7"));
    // The stored form keeps the length of its text, seven here, and is not simply the upper-case
    // text.
    EXPECT_EQ(stored.size(), 7);
    EXPECT_NE(stored, QStringLiteral("SECRET7"));
    EXPECT_EQ(ScrambleReportPassword(QStringLiteral("sEcReT7")), stored) << "a to z match in any case";
    EXPECT_EQ(ScrambleReportPassword(QStringLiteral("SECRET7")), stored);
    EXPECT_NE(ScrambleReportPassword(QStringLiteral("Secret8")), stored);
    // A trailing blank is part of the password, so "Secret7 " gives a different stored form.
    EXPECT_NE(ScrambleReportPassword(QStringLiteral("Secret7 ")), stored);

    // Accented letters are not folded.
    EXPECT_NE(
        ScrambleReportPassword(QStringLiteral("caf\u00e9s")), ScrambleReportPassword(QStringLiteral("caf\u00c9s")));

    // The first character only lands in the last position.
    const QString one = ScrambleReportPassword(QStringLiteral("1word"));
    const QString other = ScrambleReportPassword(QStringLiteral("#word"));
    // Only the first character differs between the two inputs, so the first four characters of
    // both results agree and only the last one differs.
    EXPECT_EQ(one.left(4), other.left(4));
    EXPECT_NE(one.back(), other.back());

    // Printable in, printable out: the form fits the 15-character text field as it is.
    const QString long15 = ScrambleReportPassword(QStringLiteral("Zz9~Zz9~Zz9~Zz9"));
    EXPECT_EQ(long15.size(), 15);
    // Every character is at or above 32, so no control character reaches the field.
    for (QChar c : long15)
        EXPECT_GE(c.unicode(), 32);
}

class AskReportPasswordTest : public ::testing::Test
{
protected:
    FakeMessages messages;
    const QString stored = ScrambleReportPassword(QStringLiteral("Open4Me"));

    // Checks that the field starts empty and masks what is typed before it sets the text; a failed
    // ASSERT here returns only from this helper, not from the test.
    static void type(QWidget* dlg, const QString& text)
    {
        auto* edit = modal::child<QLineEdit>(dlg, QStringLiteral("edReportPassword"));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->text().isEmpty());
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        edit->setText(text);
    }
    static void press(QWidget* dlg, const char* name)
    {
        modal::click(modal::child<QAbstractButton>(dlg, QString::fromUtf8(name)));
    }
};

TEST_F(AskReportPasswordTest, RightPasswordWithOk)
{
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Enter Report Password"));
        // Its caption shows in the frame it draws: no title bar, where a tap
        // could minimise the program.
        EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Upper case still matches because the scramble folds a to z.
        type(dlg, QStringLiteral("OPEN4ME"));
        press(dlg, "btnOk");
    });
    EXPECT_TRUE(AskReportPassword(nullptr, stored));
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(AskReportPasswordTest, ShortPasswordNeverMatchesAndEscapeCancels)
{
    ModalDriver driver;
    driver
        .then([&](QWidget* dlg) {
            // Three characters scramble to an empty string, so this fails. It shows one message
            // and leaves the dialog up for the next callback.
            type(dlg, QStringLiteral("Ope"));
            press(dlg, "btnOk");
        })
        .then([&](QWidget* dlg) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].second, QStringLiteral("Password in not valid!"));
            auto* edit = modal::child<QLineEdit>(dlg, QStringLiteral("edReportPassword"));
            modal::pressKey(edit, Qt::Key_Escape);
        });
    // Escape ends the dialog as a cancel, so the call returns false and shows no second message.
    EXPECT_FALSE(AskReportPassword(nullptr, stored));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(messages.shown.size(), 1) << "Cancel says nothing";
}

// After a wrong password the window manager's close (a key) still cancels:
// no second check, no second message, and the report does not print.
TEST_F(AskReportPasswordTest, WindowManagersCloseAfterAWrongPasswordCancels)
{
    ModalDriver driver;
    driver
        .then([&](QWidget* dlg) {
            type(dlg, QStringLiteral("Wrong4Me"));
            press(dlg, "btnOk");
        })
        .then([&](QWidget* dlg) {
            ASSERT_EQ(messages.shown.size(), 1);
            // The close, as the window system delivers it.
            ASSERT_TRUE(dlg->windowHandle());
            dlg->windowHandle()->close();
        });
    EXPECT_FALSE(AskReportPassword(nullptr, stored));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(messages.shown.size(), 1) << "the close says nothing";
}

TEST_F(AskReportPasswordTest, StoredValueWithTrailingBlankNeverMatches)
{
    ModalDriver driver;
    driver
        .then([&](QWidget* dlg) {
            type(dlg, QStringLiteral("Open4Me"));
            press(dlg, "btnOk");
        })
        .then([&](QWidget* dlg) { press(dlg, "btnCancel"); });
    // The correct password is checked against the stored form with a blank appended, so it fails;
    // Cancel then returns false after that one message.
    EXPECT_FALSE(AskReportPassword(nullptr, stored + u' '));
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(messages.shown.size(), 1);
}

} // namespace
