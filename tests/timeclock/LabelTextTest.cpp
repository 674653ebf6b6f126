// Staff names, answers and messages come from the database and the network:
// every label of the time clock shows them as written, never as markup.

#include "support/LabelFormats.h"
#include "timeclock/MainScreenTest.h"
#include "timeclock/TouchDialogs.h"

namespace
{

const QString kRenameStaff
    = QStringLiteral("UPDATE \"Staff\" SET \"First Name\" = ?, \"Last Name\" = ? WHERE \"Code\" = ?");

class LabelTextTest : public MainScreenEntriesTest
{
};

TEST_P(LabelTextTest, EveryScreenShowsItsLabelsTextsAsWritten)
{
    create();
    EXPECT_EQ(labelsReadingMarkup(form.get()), QStringList());
    for (const TimeClockDialog& c : timeClockDialogs(data())) {
        const std::unique_ptr<TouchDialog> dlg(c.make());
        // The processing panel's red line is the one markup, and it shows nothing from outside.
        const QStringList own = qobject_cast<TformNumberPadPay*>(dlg.get())
            ? QStringList { QStringLiteral("panelProcessing") }
            : QStringList();
        EXPECT_EQ(labelsReadingMarkup(dlg.get()), own) << c.caption;
    }
}

// A name in markup is greeted, totalled and sent off as it was typed in.
TEST_P(LabelTextTest, StaffNameInMarkupIsShownAsWrittenFromHelloToGoodbye)
{
    const QString first = QStringLiteral("<b>Tom</b>");
    const QString last = QStringLiteral("<img src=x>");
    exec(kRenameStaff, { first, last, QStringLiteral("103") });
    const auto expectShownAsWritten = [](const QLabel* label, const QString& text) {
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(labelsReadingMarkup(label), QStringList()) << label->objectName().toStdString();
    };

    setServerTime(clock, db::naive(kMonday, QTime(15, 50)));
    createShown();
    typePin("3333");
    modal::click(form->sbIn);
    expectShownAsWritten(form->labDisplay, QStringLiteral("Hello ") + first);

    setServerTime(clock, db::naive(kMonday, QTime(23, 0)));
    typePin("3333");
    ModalDriver driver;
    driver.then([&](QWidget* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("formClockOutTips"));
        const auto* totals = modal::child<QLabel>(dlg, QStringLiteral("Label6"));
        ASSERT_TRUE(totals);
        EXPECT_TRUE(totals->text().endsWith(first + u' ' + last)) << totals->text().toStdString();
        EXPECT_EQ(labelsReadingMarkup(dlg), QStringList());
        modal::click(modal::child<QAbstractButton>(dlg, QStringLiteral("btnOK")));
    });
    modal::click(form->sbOut);
    EXPECT_TRUE(driver.done());
    expectShownAsWritten(form->labDisplay, QStringLiteral("Goodbye ") + first);
}

CVN_DB_TEST_SUITE(LabelTextTest);

} // namespace
