#include "widgets/TouchDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

namespace
{

Qt::WindowFlags frameFlags(TouchDialog::CloseButton closeButton)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton == TouchDialog::CloseButton::Shown)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

} // namespace

TouchDialog::TouchDialog(QWidget* owner, CloseButton closeButton, EscapeKey escapeKey)
    : QDialog(owner ? owner : QApplication::activeWindow(), frameFlags(closeButton)), m_escapeKey(escapeKey)
{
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
        if (m_escapeKey == EscapeKey::Closes)
            break;
        event->accept();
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

void centerOnScreen(QWidget* window, const QScreen* screen)
{
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
}
