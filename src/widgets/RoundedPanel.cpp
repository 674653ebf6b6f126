/*
 * Paints the panel as one antialiased rounded rectangle without an outline; each setter stores its
 * value and schedules a repaint.
 */
#include "widgets/RoundedPanel.h"

#include <QPainter>

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent)
{
}

void RoundedPanel::setFillColor(const QColor& color)
{
    m_fillColor = color;
    update();
}

void RoundedPanel::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fillColor);
    // A radius of 0 gives square corners; the radius is in pixels on both axes.
    p.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}
