#include "widgets/dcTouchButton.h"

#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace
{

// The platform's button face colour, which the forms' keys keep unless told otherwise.
const QColor clBtnFace(0xF0, 0xF0, 0xF0);

} // namespace

TdcTouchButton::TdcTouchButton(QWidget* owner)
    : QAbstractButton(owner),
      FFaceColor(clBtnFace),
      FIncludedColor(colorFromBgr(0x008000)),
      m_lightColor(Qt::white),
      m_shadowColor(Qt::black),
      m_color(clBtnFace)
{
    // Keys are tapped, never tabbed to: the keypads keep the keyboard for typing.
    setFocusPolicy(Qt::NoFocus);
    resize(175, 64);
    // Arial 14 points at the screens' 96 dots per inch.
    setFont(arialFont(19));
    connect(this, &QAbstractButton::clicked, this, &TdcTouchButton::handleClick);
}

void TdcTouchButton::setCaption(const QString& value)
{
    m_state.noteCaption(value);
    setText(value);
}

void TdcTouchButton::setOnAllClick(const ClickHandler& handler)
{
    m_onClick = handler;
    if (!m_onDblClick)
        m_onDblClick = handler;
}

void TdcTouchButton::setButtonStyle(TtbsButtonStyle value)
{
    FButtonStyle = value;
    applyButtonStyle();
}

void TdcTouchButton::setFaceColor(const QColor& value)
{
    FFaceColor = value;
    applyButtonStyle();
}

void TdcTouchButton::applyButtonStyle()
{
    switch (FButtonStyle) {
    case tbsNone:
        return;
    case tbsStandard:
        m_style = bsNormal;
        m_lightColor = Qt::white;
        m_shadowColor = Qt::black;
        break;
    case tbsFlat:
        m_style = bsNormal;
        m_lightColor = Qt::black;
        m_shadowColor = Qt::black;
        break;
    case tbsCurveOut:
        m_style = bsKDE;
        m_lightColor = Qt::white;
        m_shadowColor = FFaceColor;
        break;
    case tbsCurveIn:
        m_style = bsModern;
        m_lightColor = Qt::white;
        m_shadowColor = Qt::black;
        break;
    }
    m_color = FFaceColor;
    update();
}

void TdcTouchButton::setBorderWidth(int value)
{
    FBorderWidth = value;
    repaint();
}

void TdcTouchButton::setStyle(SpeedButtonStyle value)
{
    m_style = value;
    update();
}

void TdcTouchButton::setDownColor(const QColor& value)
{
    m_downColor = value;
    update();
}

void TdcTouchButton::setHotTrackColor(const QColor& value)
{
    m_hotTrackColor = value;
    update();
}

void TdcTouchButton::setSpeedButtonDown(bool value)
{
    if (m_down == value)
        return;
    m_down = value;
    update();
}

void TdcTouchButton::setIncluded(bool value)
{
    m_state.setIncluded(value);
    if (m_groupIndex > 0 && value && parentWidget()) {
        const auto siblings = parentWidget()->findChildren<TdcTouchButton*>(Qt::FindDirectChildrenOnly);
        for (TdcTouchButton* other : siblings) {
            if (other != this && other->m_groupIndex == m_groupIndex && other->CurrentPortionID() == CurrentPortionID())
                other->setIncluded(false);
        }
    }
    refreshCaption();
}

void TdcTouchButton::setGroupIncludedDefault(bool value)
{
    m_state.setGroupIncludedDefault(value);
    refreshCaption();
}

void TdcTouchButton::setCurrentPortionID(int value)
{
    if (!m_state.setCurrentPortionID(value))
        return;
    refreshCaption();
    setSpeedButtonDown(m_state.Included());
}

void TdcTouchButton::setSizeIndex(int value)
{
    switch (m_state.setSizeIndex(value)) {
    case SizeChoice::OutOfRange:
        break;
    case SizeChoice::WithCode:
        setEnabled(true);
        break;
    case SizeChoice::WithoutCode:
        setEnabled(false);
        setIncluded(false);
        break;
    }
}

void TdcTouchButton::CompressButton(int nShrinkSize)
{
    if (FOriginalWidth == 0)
        FOriginalWidth = width();
    if (nShrinkSize < FOriginalWidth)
        resize(FOriginalWidth - nShrinkSize, height());
}

void TdcTouchButton::DeCompressButton()
{
    if (FOriginalWidth > 0)
        resize(FOriginalWidth, height());
}

bool TdcTouchButton::IsCompressed() const
{
    return FOriginalWidth > 0 && FOriginalWidth != width();
}

void TdcTouchButton::setOnFreshList(bool value)
{
    FOnFreshList = value;
    update();
}

void TdcTouchButton::setFreshListCount(double value)
{
    FFreshListCount = value;
    update();
}

void TdcTouchButton::setFreshListThreshold(double value)
{
    FFreshListThreshold = value;
    update();
}

void TdcTouchButton::refreshCaption()
{
    const TouchCaption caption = m_state.captionFor(isEnabled(), m_groupIndex);
    if (caption.color == TouchCaptionColor::Face)
        m_color = FFaceColor;
    else if (caption.color == TouchCaptionColor::Included)
        m_color = FIncludedColor;
    setText(caption.text);
    update();
}

void TdcTouchButton::handleClick()
{
    // A copy: the handler may free the button and its handlers with it.
    const ClickHandler handler = m_secondTap && m_onDblClick ? m_onDblClick : m_onClick;
    m_secondTap = false;
    if (!handler)
        return;
    try {
        handler(this);
    } catch (const std::exception& e) {
        showUnhandledError(e);
    }
}

void TdcTouchButton::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void TdcTouchButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool dragging = m_dragMode == dmAutomatic && isDown() && event->buttons().testFlag(Qt::LeftButton)
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance();
    if (!dragging) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // The press becomes the drag: the release that ends it is no click.
    setDown(false);
    m_secondTap = false;
    auto* mime = new QMimeData;
    mime->setText(ProductCode());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(m_pressAt);
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void TdcTouchButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tapped = event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint());
    // A grouped button goes down before its handler runs and stays down when
    // tapped again; the others of its group come up.
    if (tapped && m_groupIndex > 0) {
        setSpeedButtonDown(true);
        if (parentWidget()) {
            const auto siblings = parentWidget()->findChildren<TdcTouchButton*>(Qt::FindDirectChildrenOnly);
            for (TdcTouchButton* other : siblings) {
                if (other != this && other->m_groupIndex == m_groupIndex)
                    other->setSpeedButtonDown(false);
            }
        }
    }
    // The handler may close the form that owns this button.
    QPointer<TdcTouchButton> self(this);
    QAbstractButton::mouseReleaseEvent(event);
    if (!self)
        return;
    if (Included())
        setSpeedButtonDown(true);
    else if (m_groupIndex == 0)
        setSpeedButtonDown(false);
    m_secondTap = false;
}

void TdcTouchButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second tap of a fast pair arrives as a double click: it is a press
    // like the first.
    m_secondTap = true;
    QAbstractButton::mousePressEvent(event);
}

void TdcTouchButton::enterEvent(QEnterEvent* event)
{
    if (FHoverEnabled) {
        m_hot = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void TdcTouchButton::leaveEvent(QEvent* event)
{
    if (m_hot) {
        m_hot = false;
        update();
    }
    QAbstractButton::leaveEvent(event);
}
