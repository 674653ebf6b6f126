#include "widgets/dcTouchButton.h"

#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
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
      FLightColor(Qt::white),
      FShadowColor(Qt::black),
      FColor(clBtnFace)
{
    // Keys are tapped, never tabbed to: the keypads keep the keyboard for typing.
    setFocusPolicy(Qt::NoFocus);
    resize(175, 64);
    // Arial 14 points at the screens' 96 dots per inch.
    setFont(arialFont(19));
    connect(this, &QAbstractButton::clicked, this, &TdcTouchButton::Clicked);
}

void TdcTouchButton::SetCaption(const QString& value)
{
    FState.NoteCaption(value);
    setText(value);
}

void TdcTouchButton::SetOnAllClick(const TNotifyEvent& handler)
{
    FOnClick = handler;
    if (!FOnDblClick)
        FOnDblClick = handler;
}

void TdcTouchButton::SetButtonStyle(TtbsButtonStyle value)
{
    FButtonStyle = value;
    ApplyButtonStyle();
}

void TdcTouchButton::SetFaceColor(const QColor& value)
{
    FFaceColor = value;
    ApplyButtonStyle();
}

void TdcTouchButton::ApplyButtonStyle()
{
    switch (FButtonStyle) {
    case tbsNone:
        return;
    case tbsStandard:
        FStyle = bsNormal;
        FLightColor = Qt::white;
        FShadowColor = Qt::black;
        break;
    case tbsFlat:
        FStyle = bsNormal;
        FLightColor = Qt::black;
        FShadowColor = Qt::black;
        break;
    case tbsCurveOut:
        FStyle = bsKDE;
        FLightColor = Qt::white;
        FShadowColor = FFaceColor;
        break;
    case tbsCurveIn:
        FStyle = bsModern;
        FLightColor = Qt::white;
        FShadowColor = Qt::black;
        break;
    }
    FColor = FFaceColor;
    update();
}

void TdcTouchButton::SetBorderWidth(int value)
{
    FBorderWidth = value;
    repaint();
}

void TdcTouchButton::SetDown(bool value)
{
    if (FDown == value)
        return;
    FDown = value;
    update();
}

void TdcTouchButton::SetIncluded(bool value)
{
    FState.SetIncluded(value);
    if (FGroupIndex > 0 && value && parentWidget()) {
        const auto siblings = parentWidget()->findChildren<TdcTouchButton*>(Qt::FindDirectChildrenOnly);
        for (TdcTouchButton* other : siblings) {
            if (other != this && other->FGroupIndex == FGroupIndex && other->CurrentPortionID() == CurrentPortionID())
                other->SetIncluded(false);
        }
    }
    RefreshCaption();
}

void TdcTouchButton::SetGroupIncludedDefault(bool value)
{
    FState.SetGroupIncludedDefault(value);
    RefreshCaption();
}

void TdcTouchButton::SetCurrentPortionID(int value)
{
    if (!FState.SetCurrentPortionID(value))
        return;
    RefreshCaption();
    SetDown(FState.Included());
}

void TdcTouchButton::RefreshCaption()
{
    const TouchCaption caption = FState.CaptionFor(isEnabled(), FGroupIndex);
    if (caption.Color == TouchCaptionColor::Face)
        FColor = FFaceColor;
    else if (caption.Color == TouchCaptionColor::Included)
        FColor = FIncludedColor;
    setText(caption.Text);
    update();
}

void TdcTouchButton::Clicked()
{
    // A copy: the handler may free the button and its handlers with it.
    const TNotifyEvent handler = FSecondTap && FOnDblClick ? FOnDblClick : FOnClick;
    FSecondTap = false;
    if (!handler)
        return;
    try {
        handler(this);
    } catch (const std::exception& e) {
        showUnhandledError(e);
    }
}

void TdcTouchButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tapped = event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint());
    // A grouped button goes down before its handler runs and stays down when
    // tapped again; the others of its group come up.
    if (tapped && FGroupIndex > 0) {
        SetDown(true);
        if (parentWidget()) {
            const auto siblings = parentWidget()->findChildren<TdcTouchButton*>(Qt::FindDirectChildrenOnly);
            for (TdcTouchButton* other : siblings) {
                if (other != this && other->FGroupIndex == FGroupIndex)
                    other->SetDown(false);
            }
        }
    }
    // The handler may close the form that owns this button.
    QPointer<TdcTouchButton> self(this);
    QAbstractButton::mouseReleaseEvent(event);
    if (!self)
        return;
    if (Included())
        SetDown(true);
    else if (FGroupIndex == 0)
        SetDown(false);
    FSecondTap = false;
}

void TdcTouchButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second tap of a fast pair arrives as a double click: it is a press
    // like the first.
    FSecondTap = true;
    QAbstractButton::mousePressEvent(event);
}

void TdcTouchButton::enterEvent(QEnterEvent* event)
{
    if (FHoverEnabled) {
        FHot = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void TdcTouchButton::leaveEvent(QEvent* event)
{
    if (FHot) {
        FHot = false;
        update();
    }
    QAbstractButton::leaveEvent(event);
}

void TdcTouchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool down = isDown() || FDown;
    const QRectF box = QRectF(rect());
    QColor face = FColor;
    if (FHot && !down)
        face = face.lighter(112);

    switch (FStyle) {
    case bsNormal:
        p.fillRect(box, down ? face.darker(110) : face);
        break;
    case bsKDE: {
        // Bulging out: lit from the top, the face colour below.
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        const QColor lit = QColor::fromRgbF((FLightColor.redF() + face.redF()) / 2,
            (FLightColor.greenF() + face.greenF()) / 2, (FLightColor.blueF() + face.blueF()) / 2);
        g.setColorAt(0, down ? face.darker(115) : lit);
        g.setColorAt(0.5, face);
        g.setColorAt(1, down ? lit : face.darker(115));
        p.fillRect(box, g);
        break;
    }
    case bsModern: {
        // Hollowed in: darker at the top, lit towards the bottom.
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, down ? face : face.darker(120));
        g.setColorAt(1, down ? face.darker(120) : face.lighter(125));
        p.fillRect(box, g);
        break;
    }
    }

    if (FBorderWidth > 0) {
        // The bevel: light above and left, shadow below and right; pressed, the other way round.
        const qreal half = FBorderWidth / 2.0;
        const QRectF edge = box.adjusted(half, half, -half, -half);
        QPen pen(down ? FShadowColor : FLightColor, FBorderWidth, Qt::SolidLine, Qt::SquareCap);
        p.setPen(pen);
        p.drawLine(edge.topLeft(), edge.topRight());
        p.drawLine(edge.topLeft(), edge.bottomLeft());
        pen.setColor(down ? FLightColor : FShadowColor);
        p.setPen(pen);
        p.drawLine(edge.bottomLeft(), edge.bottomRight());
        p.drawLine(edge.topRight(), edge.bottomRight());
    }

    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(0x80, 0x80, 0x80));
    const QRect textBox = rect().adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    p.drawText(down ? textBox.translated(1, 1) : textBox, Qt::AlignCenter | Qt::TextWordWrap, text());

    const QString badge = FState.TakeBadge(down);
    if (!badge.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const QFontMetrics metrics(bold);
        const QRect at(3, 3, metrics.horizontalAdvance(badge), metrics.height());
        p.fillRect(at, Qt::black);
        p.setPen(Qt::white);
        p.drawText(at, Qt::AlignLeft | Qt::AlignTop, badge);
    }
}
