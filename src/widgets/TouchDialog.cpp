#include "widgets/TouchDialog.h"

#include "widgets/DrawnFrame.h"
#include "widgets/ModalDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

TouchDialog::TouchDialog(QWidget* owner) : QDialog(owner ? owner : defaultDialogOwner())
{
    m_frame = DrawnFrame::give(this);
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

void TouchDialog::setCaptionStrip(QLabel* strip, const QString& text)
{
    delete m_frame.data();
    m_ownStrip = strip;
    if (strip) {
        strip->setTextFormat(Qt::PlainText);
        strip->setText(text);
    }
}

QLabel* TouchDialog::captionStrip() const
{
    return m_frame ? m_frame->captionStrip() : m_ownStrip.data();
}

QRect TouchDialog::clientArea() const
{
    return rect().marginsRemoved(m_frame ? m_frame->margins() : QMargins());
}

void TouchDialog::setVisible(bool visible)
{
    // Before the dialog's own sizing and placing as it shows.
    if (visible && m_frame)
        m_frame->add();
    QDialog::setVisible(visible);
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
