// Every touch dialog is frameless under a window manager (it would draw a
// close box), so each shows its caption in a strip of its own and has a
// border that keeps it apart from the screen beneath.

#include "data/BigMessage.h"
#include "support/ModalDriver.h"
#include "timeclock/TimeClockDbTest.h"
#include "timeclock/TouchDialogs.h"
#include "widgets/ColorContrast.h"
#include "widgets/TouchDialog.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// The caption is in the dialog, readable, and nothing covers it.
void expectCaptionShown(TouchDialog* dlg, const QString& caption)
{
    SCOPED_TRACE(dlg->objectName().toStdString());
    QLabel* strip = dlg->captionStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->text(), caption);
    EXPECT_TRUE(dlg->rect().contains(strip->geometry())) << "outside the dialog";
    EXPECT_EQ(dlg->childAt(strip->geometry().center()), strip) << "covered";
    EXPECT_GE(QFontInfo(strip->font()).pixelSize(), 19);
    EXPECT_LE(strip->fontMetrics().horizontalAdvance(caption), strip->width()) << "cut off";
    const QImage image = strip->grab().toImage();
    EXPECT_GE(contrastRatio(strip->palette().color(QPalette::WindowText), image.pixelColor(1, 1)), 4.5);
}

// The border drawn around the client area, where the dialog's own
// background would otherwise meet the screen beneath.
void expectBorder(TouchDialog* dlg)
{
    SCOPED_TRACE(dlg->objectName().toStdString());
    const QRect client = dlg->clientArea();
    EXPECT_GT(client.left(), 0);
    EXPECT_GT(dlg->height() - 1, client.bottom());
    const QImage image = dlg->grab().toImage();
    for (const QPoint at : { QPoint(0, dlg->height() / 2), QPoint(dlg->width() / 2, dlg->height() - 1) })
        EXPECT_EQ(image.pixelColor(at), QColor(0xc0, 0xc0, 0xc0)) << at.x() << "," << at.y();
}

class DialogCaptionTest : public TimeClockDbTest
{
};

TEST_P(DialogCaptionTest, EachDialogShowsItsCaptionInAStripAndHasABorder)
{
    for (const TimeClockDialog& c : timeClockDialogs(data())) {
        SCOPED_TRACE(c.caption);
        const std::unique_ptr<TouchDialog> dlg(c.make());
        dlg->show();
        expectCaptionShown(dlg.get(), QString::fromUtf8(c.caption));
        if (!c.fullScreen)
            expectBorder(dlg.get());
        dlg->hide();
    }
}

// The message dialog's caption follows its kind.
TEST_P(DialogCaptionTest, MessageCaptionsByKind)
{
    const struct {
        BigMessageKind kind;
        const char* caption;
    } cases[] = { { 0, "Error!" }, { 2, "Information" }, { 3, "Warning!" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ModalDriver driver;
        driver.then([&](QWidget* dlg) {
            auto* dialog = qobject_cast<TouchDialog*>(dlg);
            ASSERT_NE(dialog, nullptr);
            expectCaptionShown(dialog, QString::fromUtf8(c.caption));
            expectBorder(dialog);
            static_cast<QDialog*>(dlg)->reject();
        });
        ShowBigMessage(nullptr, QStringLiteral("Saved"), c.kind);
        EXPECT_TRUE(driver.done());
    }
}

CVN_DB_TEST_SUITE(DialogCaptionTest);

} // namespace
