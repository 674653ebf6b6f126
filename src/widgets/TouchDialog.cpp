#include "widgets/TouchDialog.h"

#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/WidgetFactory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>

namespace
{

constexpr int kBorder = 2;
constexpr int kStripHeight = 36;
constexpr int kStripFontSize = 19;
constexpr int kStripIndent = 10;
// Near black under white type: apart from the dark and the light dialogs
// alike. The silver border keeps a dialog apart from a screen of its own grey.
const QColor kStripColor(0x1c, 0x1c, 0x1c);
const QColor kBorderColor(0xc0, 0xc0, 0xc0);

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
    if (closeButton == CloseButton::Shown)
        return;
    m_captionStrip = makeTextLabel(this);
    m_captionStrip->setObjectName(QStringLiteral("labCaptionStrip"));
    m_captionStrip->setFont(arialFont(kStripFontSize, QFont::Bold));
    m_captionStrip->setIndent(kStripIndent);
    m_captionStrip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_captionStrip->setAutoFillBackground(true);
    QPalette strip = m_captionStrip->palette();
    strip.setColor(QPalette::Window, kStripColor);
    strip.setColor(QPalette::WindowText, Qt::white);
    m_captionStrip->setPalette(strip);
    m_captionStrip->hide();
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
    if (m_captionStrip && !m_ownStrip)
        delete m_captionStrip;
    m_captionStrip = strip;
    m_ownStrip = true;
    if (strip) {
        strip->setTextFormat(Qt::PlainText);
        strip->setText(text);
    }
}

void TouchDialog::setVisible(bool visible)
{
    if (visible && !m_frameAdded && m_captionStrip && !m_ownStrip)
        addFrame();
    QDialog::setVisible(visible);
}

void TouchDialog::addFrame()
{
    // Once, around the client area as the dialog laid it out, so a dialog
    // shown again (after hiding while another asked) keeps its frame.
    m_frameAdded = true;
    const bool captioned = !windowTitle().isEmpty();
    m_frame = QMargins(kBorder, kBorder + (captioned ? kStripHeight : 0), kBorder, kBorder);
    const QPoint shift(m_frame.left(), m_frame.top());
    const QSize extra(m_frame.left() + m_frame.right(), m_frame.top() + m_frame.bottom());

    QLayout* box = layout();
    if (box) {
        box->setContentsMargins(box->contentsMargins() + m_frame);
    } else {
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != m_captionStrip && !child->isWindow())
                child->move(child->pos() + shift);
        }
    }
    // A layout of fixed size grows by its margins; a dialog of fixed size or
    // none grows here.
    if (!box || box->sizeConstraint() != QLayout::SetFixedSize) {
        if (minimumSize() == maximumSize())
            setFixedSize(size() + extra);
        else
            resize(size() + extra);
    }
    // A dialog centred on its screen stays centred; one placed by a corner
    // (the keypad at the top right) keeps its top and its right edge.
    const QScreen* at = screen();
    if (at && (geometry().center() - at->availableGeometry().center()).manhattanLength() <= 1)
        move(pos() - QPoint(extra.width() / 2, extra.height() / 2));
    else
        move(pos() - QPoint(extra.width(), 0));

    m_captionStrip->setText(windowTitle());
    m_captionStrip->setVisible(captioned);
    m_captionStrip->setGeometry(kBorder, kBorder, width() - 2 * kBorder, kStripHeight);
    m_captionStrip->raise();
}

void TouchDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange && m_captionStrip && !m_ownStrip)
        m_captionStrip->setText(windowTitle());
    QDialog::changeEvent(event);
}

void TouchDialog::resizeEvent(QResizeEvent* event)
{
    if (m_frameAdded)
        m_captionStrip->setGeometry(kBorder, kBorder, width() - 2 * kBorder, kStripHeight);
    QDialog::resizeEvent(event);
}

void TouchDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_frameAdded)
        return;
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(QRect(0, 0, r.width(), kBorder), kBorderColor);
    painter.fillRect(QRect(0, r.height() - kBorder, r.width(), kBorder), kBorderColor);
    painter.fillRect(QRect(0, 0, kBorder, r.height()), kBorderColor);
    painter.fillRect(QRect(r.width() - kBorder, 0, kBorder, r.height()), kBorderColor);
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
