/*
 * Drives the modal ShowBigMessage dialog and checks the answer it returns. ModalDriver's queued
 * callbacks act on the open dialog while the call blocks, and driver.done() confirms afterwards
 * that they ran. Parameterised cases cover each kind's caption, OK text, whether No shows and
 * whether the timer runs. Other tests cover the space bar, keys the dialog must ignore, No,
 * Escape, closing the window, the 55-second timeout and the fixed layout. Children are found by
 * their object names sbOK, sbCancel, labMessage and Timer, so renaming them in the form breaks
 * these tests.
 */
#include "data/BigMessage.h"
#include "support/ModalDriver.h"
#include "widgets/SmoothButton.h"
#include "widgets/TouchDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

QAbstractButton* okOf(QWidget* dlg)
{
    return modal::child<QAbstractButton>(dlg, QStringLiteral("sbOK"));
}
QAbstractButton* cancelOf(QWidget* dlg)
{
    return modal::child<QAbstractButton>(dlg, QStringLiteral("sbCancel"));
}
// A missing timer is recorded as a failure but still returns null, so callers can skip their timer
// checks instead of dereferencing it.
QTimer* timerOf(QWidget* dlg)
{
    auto* timer = dlg->findChild<QTimer*>(QStringLiteral("Timer"));
    EXPECT_NE(timer, nullptr) << "no timer named Timer";
    return timer;
}

// One row per kind: the caption, the OK button's text, whether No is visible and whether the timer
// is running when the dialog opens.
struct KindCase {
    int kind;
    const char* caption;
    const char* okText;
    bool noShown;
    bool closesItself;
};

// GoogleTest calls this to print a parameter in failure output; only the kind is shown.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << "kind " << c.kind;
}

class BigMessageKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(BigMessageKindTest, ShowsCaptionButtonsAndTextAndOkAnswersTrue)
{
    const KindCase c = GetParam();
    const QString text = QStringLiteral("Clock-in refused for <b>Pat</b>");
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(modal::child<QLabel>(dlg, QStringLiteral("labMessage"))->text(), text);
        QAbstractButton* ok = okOf(dlg);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        EXPECT_EQ(ok->text(), QString::fromLatin1(c.okText));
        QAbstractButton* no = cancelOf(dlg);
        ASSERT_NE(no, nullptr);
        EXPECT_EQ(no->isVisible(), c.noShown);
        if (c.noShown) {
            EXPECT_EQ(no->text(), QStringLiteral("No"));
        }
        // The timer's state is checked only when timerOf found one.
        if (QTimer* timer = timerOf(dlg)) {
            EXPECT_EQ(timer->isActive(), c.closesItself);
        }
        // Pressing OK before the self-closing kind runs out still answers True.
        modal::click(ok);
    });
    // The kind goes in as quint8, so 255 is the largest value one can pass; like 5, it gets an
    // empty caption and a plain OK.
    EXPECT_TRUE(ShowBigMessage(nullptr, text, quint8(c.kind)));
    EXPECT_TRUE(driver.done());
}

// Kind 1 is the only question, with Yes and a visible No; kind 4 is the only one whose timer runs.
INSTANTIATE_TEST_SUITE_P(Kinds, BigMessageKindTest,
    ::testing::Values(KindCase { 0, "Error!", "OK", false, false }, KindCase { 1, "Confirmation", "Yes", true, false },
        KindCase { 2, "Information", "OK", false, false }, KindCase { 3, "Warning!", "OK", false, false },
        KindCase { 4, "Information", "OK", false, true }, KindCase { 5, "", "OK", false, false },
        KindCase { 255, "", "OK", false, false }),
    [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// Where the space bar lands: the dialog itself, a control that ignores keys,
// and the No button, which would answer No if it saw the key first.
class BigMessageSpaceTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(BigMessageSpaceTest, SpaceBarAnswersOkWhereverTheFocusIs)
{
    const QString target = QString::fromLatin1(GetParam());
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        // An empty parameter targets the dialog itself.
        QWidget* w = target.isEmpty() ? dlg : modal::findChildWidget(dlg, target);
        ASSERT_NE(w, nullptr);
        w->setFocus(Qt::OtherFocusReason);
        modal::pressKey(w, Qt::Key_Space);
    });
    // Kind 1 is used so that the No button exists and is visible, which makes the sbCancel target
    // meaningful.
    EXPECT_TRUE(ShowBigMessage(nullptr, QStringLiteral("Really clock out?"), 1));
    EXPECT_TRUE(driver.done());
}

INSTANTIATE_TEST_SUITE_P(Targets, BigMessageSpaceTest, ::testing::Values("", "labMessage", "sbCancel"),
    [](const auto& info) { return std::string(*info.param ? info.param : "dialog"); });

class BigMessageIgnoredKeyTest : public ::testing::TestWithParam<int>
{
};

TEST_P(BigMessageIgnoredKeyTest, KeyLeavesTheDialogOpen)
{
    const int key = GetParam();
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        // Each key is sent both to the dialog and to the label.
        modal::pressKey(dlg, key);
        modal::pressKey(modal::findChildWidget(dlg, QStringLiteral("labMessage")), key);
    });
    // The dialog is checked in a separate callback, after the key presses, to confirm it is still
    // open and modal.
    driver.then([&](QWidget* dlg) {
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);
        modal::click(okOf(dlg));
    });
    // Kind 0 has no visible No button, so Escape has no No to answer here.
    EXPECT_TRUE(ShowBigMessage(nullptr, QStringLiteral("Read me first"), 0));
    EXPECT_TRUE(driver.done());
}

INSTANTIATE_TEST_SUITE_P(Keys, BigMessageIgnoredKeyTest,
    ::testing::Values(Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter), [](const auto& info) {
        switch (info.param) {
        case Qt::Key_Escape:
            return std::string("Escape");
        case Qt::Key_Return:
            return std::string("Return");
        default:
            return std::string("Enter");
        }
    });

TEST(BigMessage, NoAnswersFalse)
{
    ModalDriver driver;
    driver.then([](QWidget* dlg) { modal::click(cancelOf(dlg)); });
    EXPECT_FALSE(ShowBigMessage(nullptr, QStringLiteral("Delete the tip?"), 1));
    EXPECT_TRUE(driver.done());
}

// Escape is the question's No, the only Cancel the dialog has.
TEST(BigMessage, EscapeAnswersNoWhereTheQuestionOffersIt)
{
    ModalDriver driver;
    driver.then([](QWidget* dlg) {
        // The key goes to the label, not to the No button, so the dialog itself must treat Escape
        // as No.
        modal::pressKey(modal::findChildWidget(dlg, QStringLiteral("labMessage")), Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_FALSE(ShowBigMessage(nullptr, QStringLiteral("Delete the tip?"), 1));
    EXPECT_TRUE(driver.done());
}

TEST(BigMessage, ClosingTheWindowAnswersFalse)
{
    ModalDriver driver;
    driver.then([](QWidget* dlg) { dlg->close(); });
    EXPECT_FALSE(ShowBigMessage(nullptr, QStringLiteral("Closed from outside"), 2));
    EXPECT_TRUE(driver.done());
}

TEST(BigMessage, SelfClosingKindRunsOutAfter55SecondsAndAnswersFalse)
{
    ModalDriver driver;
    bool timerSeen = false;
    driver.then([&](QWidget* dlg) {
        QTimer* timer = timerOf(dlg);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), 55000);
        EXPECT_TRUE(timer->isActive());
        timerSeen = true;
        // Setting the interval on a running QTimer restarts it, so the timeout fires after 20 ms
        // instead of 55 s.
        timer->setInterval(20);
    });
    EXPECT_FALSE(ShowBigMessage(nullptr, QStringLiteral("Back to the clock"), 4));
    // timerSeen shows that the callback reached the timer before the dialog closed itself.
    EXPECT_TRUE(timerSeen);
}

TEST(BigMessage, HasNoCloseBoxAndLongTextsDoNotResizeIt)
{
    QWidget owner;
    owner.show();
    const QString longText = QStringLiteral("This message is far too long for one line. ").repeated(12);
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        EXPECT_EQ(dlg->parentWidget(), &owner);
        EXPECT_FALSE(dlg->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::CustomizeWindowHint));
        const QRect client = static_cast<TouchDialog*>(dlg)->clientArea();
        // The client area stays 483 by 306 and the label stays at 20,17, size 443 by 193, however
        // long the wrapped text is.
        EXPECT_EQ(client.size(), QSize(483, 306));
        auto* label = modal::child<QLabel>(dlg, QStringLiteral("labMessage"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry().translated(-client.topLeft()), QRect(20, 17, 443, 193));
        EXPECT_TRUE(label->wordWrap());
        modal::click(okOf(dlg));
    });
    EXPECT_TRUE(ShowBigMessage(&owner, longText, 2));
    // Freed before the call returns.
    EXPECT_EQ(owner.findChild<TformBigMessage*>(), nullptr);
}

} // namespace
