// The standard message dialogs of start-up, update and report failures: the
// touch look, with their texts, buttons and answers as they were.

#include "widgets/MessageSink.h"
#include "support/ModalDriver.h"
#include "widgets/ColorContrast.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace
{

TEST(DialogMessageSink, TouchLookKeepsTextButtonsAndAnswer)
{
    // Each case pairs a message type with the buttons offered and the one to press, which show
    // must then return.
    struct Case {
        MessageType type;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton pressed;
    };
    const Case cases[] = {
        { MessageType::Error, QMessageBox::Ok, QMessageBox::Ok },
        { MessageType::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No },
        { MessageType::Plain, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes },
    };
    const QString text = QStringLiteral("Data connection error: \nNo Data Servers were selected.");
    for (const Case& c : cases) {
        // The pressed button is traced because it alone differs between every case.
        SCOPED_TRACE(int(c.pressed));
        ModalDriver driver;
        // The callback inspects the open box and then presses c.pressed, which is what lets the
        // blocking show call return.
        driver.then([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_GE(box->font().pixelSize(), 19);
            const QImage image = box->grab().toImage();
            // The background is sampled 4 px inside the bottom-left corner, clear of the border
            // sampled at x = 0.
            const QColor background = image.pixelColor(4, image.height() - 4);
            EXPECT_EQ(background, QColor(0x41, 0x41, 0x41));
            // A border apart from the grey, so the message stands out from a dialog beneath.
            EXPECT_GE(contrastRatio(image.pixelColor(0, image.height() / 2), background), 3.0);
            // qt_msgbox_label is the object name QMessageBox gives its text label.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_TRUE(label);
            // The text needs 4.5:1 against the grey, while the border only needs 3.0.
            EXPECT_GE(contrastRatio(label->palette().color(QPalette::WindowText), background), 4.5);
            for (QAbstractButton* button : box->buttons()) {
                // Every button must be at least 145 by 55 px with a 19 px font.
                EXPECT_GE(button->height(), 55) << button->text().toStdString();
                EXPECT_GE(button->width(), 145) << button->text().toStdString();
                EXPECT_GE(QFontInfo(button->font()).pixelSize(), 19) << button->text().toStdString();
            }
            modal::click(box->button(c.pressed));
        });
        EXPECT_EQ(appMessages().show(c.type, text, c.buttons), c.pressed);
        // done() confirms that the callback actually ran.
        EXPECT_TRUE(driver.done());
    }
}

} // namespace
