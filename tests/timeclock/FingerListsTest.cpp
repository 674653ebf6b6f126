// Every list and grid a finger meets, dragged and tapped as a finger does: a
// drag moves what lies under the finger and leaves the selection as it was; a
// tap still selects.

#include "data/FindServer.h"
#include "timeclock/CashTipEdit.h"
#include "timeclock/ChangeDateTime.h"
#include "timeclock/ClockCorrection.h"
#include "timeclock/CorrectionDbTest.h"
#include "timeclock/CorrectionDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QScroller>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using namespace correction;

// Where an item stands in its view: content that fits the view moves the
// viewport itself while it follows the finger.
QPoint placeInView(QAbstractItemView* view, const QModelIndex& index)
{
    return view->viewport()->mapTo(view, view->visualRect(index).center());
}

// The first line (first column) in full sight that a tap would select, other
// than the selected lines.
QModelIndex lineInSight(QAbstractItemView* view, int fromRow, int step)
{
    const QAbstractItemModel* model = view->model();
    for (int row = fromRow; row >= 0 && row < model->rowCount(); row += step) {
        const QModelIndex index = model->index(row, 0);
        const bool choosable = index.flags().testFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        const QRect rect = view->visualRect(index);
        const QRect sight = view->viewport()->rect();
        const bool inSight
            = rect.top() >= sight.top() && rect.bottom() <= sight.bottom() && sight.contains(rect.center());
        if (choosable && !view->selectionModel()->isSelected(index) && inSight)
            return index;
    }
    return {};
}

bool scrollerAtRest(QWidget* viewport)
{
    return !QScroller::hasScroller(viewport) || QScroller::scroller(viewport)->state() == QScroller::Inactive;
}

// A finger lands on a line low in the list, drags upwards and lifts; then it
// taps another line.
void expectFingerScrolling(QAbstractItemView* view)
{
    QWidget* viewport = view->viewport();
    const QModelIndex from = lineInSight(view, view->model()->rowCount() - 1, -1);
    ASSERT_TRUE(from.isValid()) << "no line to drag";
    const QModelIndexList selectedBefore = view->selectionModel()->selectedIndexes();
    const QModelIndex currentBefore = view->currentIndex();

    // The finger's path is on the screen; the viewport may move under it.
    const QPoint start = viewport->mapToGlobal(view->visualRect(from).center());
    const int distance = std::max(80, viewport->height() * 2 / 3);
    const auto at = [viewport](const QPoint& global) { return viewport->mapFromGlobal(global); };
    const QPoint placeBefore = placeInView(view, from);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at(start));
    constexpr int kSteps = 5;
    for (int step = 1; step <= kSteps; ++step)
        QTest::mouseMove(viewport, at(start - QPoint(0, distance * step / kSteps)));
    // The scroller moves the content on its next frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return placeInView(view, from).y() < placeBefore.y(); }, 2000))
        << "the line stayed where it was";
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at(start - QPoint(0, distance)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollerAtRest(viewport); }, 5000));
    EXPECT_EQ(view->selectionModel()->selectedIndexes(), selectedBefore);
    EXPECT_EQ(view->currentIndex(), currentBefore);

    const QModelIndex tapped = lineInSight(view, 0, 1);
    ASSERT_TRUE(tapped.isValid()) << "no line to tap";
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, view->visualRect(tapped).center());
    EXPECT_TRUE(view->selectionModel()->isSelected(tapped)) << "row " << tapped.row();
}

using DialogAction = std::function<void(QWidget*)>;

class FingerListsTest : public CorrectionDbTest
{
protected:
    // More staff, and lines of the first two, than the screens show at once.
    void crowdedPeriod()
    {
        for (int i = 0; i < 30; ++i) {
            const QString code = QString::number(100 + i);
            staff(code, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i), QStringLiteral("Cook"));
            hours(code, "T", at(3, 3, 9, 0), at(3, 3, 11, 0), 120, QDate(2025, 3, 3));
        }
        for (int day = 1; day <= 4; ++day) {
            for (int shift = 0; shift < 5; ++shift) {
                const QDateTime in = at(3, day, 6 + 3 * shift, 0);
                for (const QString& code : { QStringLiteral("100"), QStringLiteral("101") })
                    hours(code, "T", in, in.addSecs(7200), 120, in.date());
            }
        }
    }

    void onDiscoveryPage(int page, const DialogAction& act)
    {
        TformFindDatabaseServer form(DiscoveryNetwork {});
        for (int i = 1; i <= 6; ++i) {
            form.lbServers->addItem(
                serverListItemText(QStringLiteral("SERVER%1").arg(i), QStringLiteral("127.0.0.%1").arg(i)));
            form.lbAdapters->addItem(QStringLiteral("eth%1\t10.0.0.%1/255.0.0.0\t02-00-00-00-00-0%1").arg(i));
        }
        form.ShowPage(page);
        form.show();
        // A list that takes the focus makes its first line current.
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        act(&form);
    }
    void onCorrection(const DialogAction& act)
    {
        ModalDriver driver;
        driver.then([&](QWidget* dialog) {
            act(dialog);
            press(dialog, "sbClose");
        });
        ShowClockCorrection(data(), nullptr, QStringLiteral("100"));
        EXPECT_TRUE(driver.done());
    }
    void onCashTips(const DialogAction& act)
    {
        ModalDriver driver;
        driver.then([&](QWidget* dialog) {
            act(dialog);
            press(dialog, "sbClose");
        });
        ShowCashTipEdit(data(), nullptr, QStringLiteral("100"), true);
        EXPECT_TRUE(driver.done());
    }
    void onDateAndTime(const DialogAction& act)
    {
        QDateTime time = at(3, 3, 17, 32);
        QDate businessDay;
        int position = 1;
        ModalDriver driver;
        driver.then([&](QWidget* dialog) {
            act(dialog);
            press(dialog, "sbCancel");
        });
        ShowChangeDateTime(data(), nullptr, time, businessDay, SecondsRule::ClockIn,
            DateTimeAsk::WithBusinessDayAndPosition, QStringLiteral("101"), position);
        EXPECT_TRUE(driver.done());
    }
};

TEST_P(FingerListsTest, DragScrollsWithoutChoosingAndTapChooses)
{
    crowdedPeriod();
    const struct {
        const char* dialog;
        std::function<void(const DialogAction&)> open;
        QStringList lists;
    } dialogs[] = {
        { "server list", [this](const DialogAction& act) { onDiscoveryPage(2, act); }, { "lbServers" } },
        { "adapter list", [this](const DialogAction& act) { onDiscoveryPage(3, act); }, { "lbAdapters" } },
        { "clock correction", [this](const DialogAction& act) { onCorrection(act); }, { "gridStaff", "lbHours" } },
        { "cash tips", [this](const DialogAction& act) { onCashTips(act); }, { "gridStaff", "gridCashTips" } },
        { "date and time", [this](const DialogAction& act) { onDateAndTime(act); },
            { "lbHour", "lbMinutes10", "lbMinutes1", "lbAMPM" } },
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog);
        int listsSeen = 0;
        d.open([&](QWidget* dialog) {
            for (const QString& name : d.lists) {
                SCOPED_TRACE(name.toStdString());
                auto* view = modal::child<QAbstractItemView>(dialog, name);
                ASSERT_TRUE(view);
                ++listsSeen;
                expectFingerScrolling(view);
            }
        });
        EXPECT_EQ(listsSeen, d.lists.size());
    }
}

// A drop-down's list is a list a finger meets too: a finger that lands on one
// position and slides to another leaves the list open with nothing chosen; a
// tap on a position chooses it.
TEST_P(FingerListsTest, PositionDropDownDragsWithoutChoosingAndTapChooses)
{
    crowdedPeriod();
    onDateAndTime([](QWidget* dialog) {
        auto* combo = modal::child<QComboBox>(dialog, QStringLiteral("cbPosition"));
        ASSERT_TRUE(combo);
        ASSERT_EQ(combo->count(), 3);
        const int chosenBefore = combo->currentIndex();
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        // The drop-down ignores the lift of the tap that opened it for a double click's time.
        QTest::qWait(QApplication::doubleClickInterval() + 100);

        QWidget* viewport = view->viewport();
        // Two positions other than the chosen one: the drag goes from the lower to the upper.
        QList<QModelIndex> others;
        for (int row = 0; row < combo->count(); ++row) {
            if (row != chosenBefore)
                others.append(view->model()->index(row, 0));
        }
        const QPoint start = viewport->mapToGlobal(view->visualRect(others[1]).center());
        const QPoint end = viewport->mapToGlobal(view->visualRect(others[0]).center());
        const auto at = [viewport](const QPoint& global) { return viewport->mapFromGlobal(global); };
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at(start));
        constexpr int kSteps = 5;
        for (int step = 1; step <= kSteps; ++step)
            QTest::mouseMove(viewport, at(start + (end - start) * step / kSteps));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at(end));
        EXPECT_TRUE(QTest::qWaitFor([&] { return scrollerAtRest(viewport); }, 5000));
        EXPECT_TRUE(view->isVisible()) << "the drag closed the list";
        EXPECT_EQ(combo->currentIndex(), chosenBefore);

        const QModelIndex tapped = others[1];
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, view->visualRect(tapped).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 2000)) << "the tap left the list open";
        EXPECT_EQ(combo->currentIndex(), tapped.row());
    });
}

CVN_DB_TEST_SUITE(FingerListsTest);

} // namespace
