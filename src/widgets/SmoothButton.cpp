#include "widgets/SmoothButton.h"

#include "widgets/ColorContrast.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace
{
constexpr qreal kBevelWidth = 2.0;
constexpr qreal kCornerRadius = 6.0;
} // namespace

SmoothButton::SmoothButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

SmoothButton::SmoothButton(const QString& text, QWidget* parent) : SmoothButton(parent)
{
    setText(text);
}

void SmoothButton::setFaceColor(const QColor& color)
{
    m_faceColor = color;
    update();
}

void SmoothButton::setBevelColor(const QColor& color)
{
    m_bevelColor = color;
    update();
}

void SmoothButton::setGlowPercent(int percent)
{
    m_glowPercent = std::clamp(percent, 0, 100);
    update();
}

void SmoothButton::setFocusColor(const QColor& color)
{
    m_focusColor = color;
    update();
}

void SmoothButton::setShowFocusRect(bool show)
{
    m_showFocusRect = show;
    update();
}

QColor SmoothButton::captionColor() const
{
    // A faded palette grey on the pastel faces would read as a blank button.
    if (!isEnabled())
        return disabledCaptionColor(m_faceColor);
    return palette().color(QPalette::ButtonText);
}

QSize SmoothButton::sizeHint() const
{
    const QSize text = fontMetrics().size(0, this->text());
    return QSize(std::max(text.width() + 24, 75), std::max(text.height() + 16, 40));
}

QSize SmoothButton::minimumSizeHint() const
{
    return QSize(24, 24);
}

void SmoothButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(hasFocus() ? m_focusColor : m_bevelColor);
    p.drawRoundedRect(outer, kCornerRadius, kCornerRadius);

    const QRectF face = outer.adjusted(kBevelWidth, kBevelWidth, -kBevelWidth, -kBevelWidth);
    const qreal faceRadius = kCornerRadius - kBevelWidth / 2;
    p.setBrush(isDown() ? m_faceColor.darker(115) : m_faceColor);
    p.drawRoundedRect(face, faceRadius, faceRadius);

    // The shine fades from the top edge to the middle; a pressed button loses it.
    if (m_glowPercent > 0 && !isDown()) {
        QRectF upper = face;
        upper.setHeight(face.height() / 2);
        QLinearGradient shine(upper.topLeft(), upper.bottomLeft());
        shine.setColorAt(0, QColor(255, 255, 255, 200 * m_glowPercent / 100));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        QPainterPath clip;
        clip.addRoundedRect(face, faceRadius, faceRadius);
        p.save();
        p.setClipPath(clip);
        p.fillRect(upper, shine);
        p.restore();
    }

    if (hasFocus() && m_showFocusRect) {
        QPen dotted(m_focusColor, 1, Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        p.drawRect(face.adjusted(3, 3, -3, -3));
    }

    p.setPen(captionColor());
    p.setFont(font());
    p.drawText(face.adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
}
