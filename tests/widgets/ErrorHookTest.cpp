// The application's default error display: errors that handlers let out are
// shown, and the program goes on.

#include "widgets/ErrorHook.h"
#include "support/Fakes.h"
#include "widgets/dcTouchButton.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

TEST(DefaultErrorDisplayTest, ErrorsAreShownAndGoNoFurther)
{
    FakeMessages messages;
    int ran = 0;
    // runShowingErrors returns true when the function finishes without throwing, and nothing is
    // shown in that case.
    EXPECT_TRUE(runShowingErrors([&] { ++ran; }));
    EXPECT_TRUE(messages.shown.isEmpty());

    // A std::runtime_error makes runShowingErrors return false, and its what() text becomes the
    // Error message checked below.
    EXPECT_FALSE(runShowingErrors([&] {
        ++ran;
        throw std::runtime_error("Record locked by another user");
    }));
    // A thrown value that is not an exception, here an int, is caught as well; only its message
    // type is checked below.
    EXPECT_FALSE(runShowingErrors([] { throw 42; }));
    // The count is 2 because the first two lambdas each increment ran once, while the int-throwing
    // lambda never touches it.
    EXPECT_EQ(ran, 2);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0], qMakePair(MessageType::Error, QStringLiteral("Record locked by another user")));
    EXPECT_EQ(messages.shown[1].first, MessageType::Error);
}

// A form whose handlers fail on request.
class Form
{
public:
    int clicks = 0;
    bool failNext = false;
    const TdcTouchButton* lastKey = nullptr;

    // Every call is counted, even one that throws; std::exchange clears failNext before the throw,
    // so only one call fails per request.
    void buttonClick()
    {
        ++clicks;
        if (std::exchange(failNext, false))
            throw std::runtime_error("Record locked by another user");
    }
    // Records the sender before delegating, so it fails exactly when buttonClick would.
    void keyClick(TdcTouchButton* Sender)
    {
        lastKey = Sender;
        buttonClick();
    }
};

TEST(Guard, ConnectedHandlersErrorIsShownAndTheProgramGoesOn)
{
    FakeMessages messages;
    Form form;
    QPushButton button;
    bool checkedSeen = true;
    int laterSlot = 0;
    // Qt calls slots in connection order, so the guarded member runs first, then the guarded
    // lambda, then laterSlot.
    QObject::connect(&button, &QAbstractButton::clicked, &button, guard(&form, &Form::buttonClick));
    // A function object receives what the signal passes and it accepts.
    QObject::connect(&button, &QAbstractButton::clicked, &button, guard([&](bool checked) { checkedSeen = checked; }));
    QObject::connect(&button, &QAbstractButton::clicked, &button, [&] { ++laterSlot; });

    form.failNext = true;
    button.click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0], qMakePair(MessageType::Error, QStringLiteral("Record locked by another user")));
    // click() on a non-checkable button emits clicked(false), so checkedSeen goes from its
    // starting true to false.
    EXPECT_FALSE(checkedSeen);
    EXPECT_EQ(laterSlot, 1) << "the signal's other slots still run";

    // The first failure cleared failNext, so this click succeeds: clicks reaches 2 and no new
    // message appears.
    button.click();
    EXPECT_EQ(form.clicks, 2);
    EXPECT_EQ(messages.shown.size(), 1);
}

// The key's own click catches only standard errors; the guard catches the rest.
TEST(Guard, TouchKeyHandlersWithOrWithoutTheSenderAreGuarded)
{
    FakeMessages messages;
    Form form;
    TdcTouchButton withSender;
    TdcTouchButton withoutSender;
    // guard adapts both a member that takes the sender and one that takes nothing to
    // setOnAllClick.
    withSender.setOnAllClick(guard(&form, &Form::keyClick));
    withoutSender.setOnAllClick(guard(&form, &Form::buttonClick));
    TdcTouchButton throwsAnything;
    throwsAnything.setOnAllClick(guard([](TdcTouchButton*) { throw 42; }));

    // withSender runs keyClick (clicks 1), withoutSender fails once (clicks 2, first message), and
    // throwsAnything adds the second message.
    withSender.click();
    EXPECT_EQ(form.lastKey, &withSender);
    form.failNext = true;
    withoutSender.click();
    EXPECT_EQ(form.clicks, 2);
    throwsAnything.click();

    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].second, QStringLiteral("Record locked by another user"));
    // An int has no text, so the fixed generic wording is shown.
    EXPECT_EQ(messages.shown[1], qMakePair(MessageType::Error, QStringLiteral("An unknown error occurred.")));
}

} // namespace
