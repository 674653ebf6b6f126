#include "widgets/TouchDialog.h"

#include "widgets/ModalDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

namespace
{

Qt::WindowFlags frameFlags(TouchDialog::CloseButton closeButton)
{
    // Window managers draw a close box on any title bar they draw (openbox
    // ignores the hint against it), so a dialog without one has no frame.
    if (closeButton == TouchDialog::CloseButton::Hidden)
        return Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint;
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

} // namespace

TouchDialog::TouchDialog(QWidget* owner, CloseButton closeButton)
    : QDialog(owner ? owner : defaultDialogOwner(), frameFlags(closeButton))
{
}

void TouchDialog::setCancelButton(QAbstractButton* button)
{
    m_cancelButton = button;
}

QScreen* TouchDialog::ownerScreen() const
{
    return parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
}

void TouchDialog::centerOnOwnerScreen()
{
    centerOnScreen(this, ownerScreen());
}

void TouchDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Never QDialog's own rejection: that would answer for a Cancel the
        // dialog does not have.
        event->accept();
        if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void TouchDialog::closeEvent(QCloseEvent* event)
{
    // The window manager's close (a key, a task bar) is Escape by another way.
    if (event->spontaneous()) {
        event->ignore();
        if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        return;
    }
    QDialog::closeEvent(event);
}

void centerOnScreen(QWidget* window, const QScreen* screen)
{
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
}
