#include "widgets/ModalDialog.h"

#include "widgets/AppMessage.h"
#include "widgets/DrawnFrame.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

QWidget* defaultDialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // Between one window and the next (a dialog has just closed and the
    // window manager has not yet given the input back) no window is active;
    // a dialog without a parent then opens under a main form that stays on top.
    QWidget* main = appMainForm();
    return main && main->isVisible() ? main : nullptr;
}

QWidget* windowShownOver(const QWidget* dialog)
{
    // A dialog that hid itself to let another ask (the approval hides while
    // its keypad runs) is no window to stand over: its own owner is.
    for (QWidget* owner = dialog->parentWidget(); owner; owner = owner->parentWidget()) {
        owner = owner->window();
        if (owner->isVisible())
            return owner;
    }
    // Nothing of its own shows (no owner, or one never shown such as the
    // report engine's form).
    QWidget* over = defaultDialogOwner();
    return over == dialog ? nullptr : over;
}

void standOver(QWidget* window, QWidget* over)
{
    if (!over)
        return;
    // A full-screen window that stays on top would cover anything less.
    const bool onTop = over->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->winId();
    over->winId();
    window->windowHandle()->setTransientParent(over->windowHandle());
}

void placeOver(QDialog* dialog, QWidget* over)
{
    standOver(dialog, over);
    // Once shown it takes the input, even where the window manager would
    // leave the focus on the window underneath.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->raise();
        dialog->activateWindow();
    });
}

bool runModal(QDialog* dialog)
{
    const QPointer<QDialog> alive(dialog);
    // A dialog the window manager would frame (a standard message, a file
    // dialog) draws its own frame instead, as the touch dialogs do.
    if (!dialog->windowFlags().testFlag(Qt::FramelessWindowHint))
        DrawnFrame::give(dialog);
    placeOver(dialog, windowShownOver(dialog));
    dialog->exec();
    return !alive.isNull();
}
