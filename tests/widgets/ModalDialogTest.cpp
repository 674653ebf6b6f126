#include "widgets/ModalDialog.h"
#include "support/ModalDriver.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace
{

TEST(ModalDialog, RunsReadsAndFreesTheDialogOnEveryWayOut)
{
    QWidget owner;
    owner.show();
    QPointer<QDialog> seen;
    {
        ModalDialog<QDialog> form(&owner);
        seen = form.get();
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            EXPECT_EQ(dlg, seen.data());
            EXPECT_EQ(dlg->parentWidget(), &owner);
            static_cast<QDialog*>(dlg)->accept();
        });
        EXPECT_TRUE(form.exec());
        EXPECT_TRUE(driver.done());
        EXPECT_TRUE(form);
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    EXPECT_TRUE(seen.isNull());

    // A show function that leaves before running the dialog frees it too.
    {
        ModalDialog<QDialog> form(&owner);
        seen = form.get();
    }
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(owner.findChild<QDialog*>(), nullptr);
}

TEST(ModalDialog, OwnerFreedWhileTheDialogRunsEndsItsLife)
{
    QPointer<QWidget> owner = new QWidget;
    owner->show();
    ModalDialog<QDialog> form(owner.data());
    ModalDriver driver;
    driver.then([](QWidget* dlg) { delete dlg->parentWidget(); });
    EXPECT_FALSE(form.exec());
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(owner.isNull());
    EXPECT_FALSE(form);
    EXPECT_EQ(form.get(), nullptr);
    // Asking again runs nothing.
    EXPECT_FALSE(form.exec());
}

} // namespace
