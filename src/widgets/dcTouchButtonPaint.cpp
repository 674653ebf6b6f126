#include "widgets/dcTouchButton.h"

#include "format/FormatSettings.h"
#include "format/NumberText.h"
#include "widgets/BgrColor.h"
#include "widgets/Fonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace
{

// The fresh-list count sits this far in from the right edge.
constexpr int kFreshListRightInset = 34;
// The badge and the count keep this far from the top (the badge from the left too).
constexpr int kMarkInset = 3;

// The bevel: light above and left, shadow below and right; pressed, the other way round.
void drawBevel(QPainter& p, const QRectF& box, int width, const QColor& light, const QColor& shadow, bool down)
{
    if (width <= 0)
        return;
    const qreal half = width / 2.0;
    const QRectF edge = box.adjusted(half, half, -half, -half);
    QPen pen(down ? shadow : light, width, Qt::SolidLine, Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(edge.topLeft(), edge.topRight());
    p.drawLine(edge.topLeft(), edge.bottomLeft());
    pen.setColor(down ? light : shadow);
    p.setPen(pen);
    p.drawLine(edge.bottomLeft(), edge.bottomRight());
    p.drawLine(edge.topRight(), edge.bottomRight());
}

// A one-colour frame drawn inside the box.
void drawFrame(QPainter& p, const QRectF& box, int width, const QColor& color)
{
    const qreal half = width / 2.0;
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(half, half, -half, -half));
}

QColor mix(const QColor& a, const QColor& b)
{
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2, (a.blueF() + b.blueF()) / 2);
}

} // namespace

FreshListMark freshListMark(double count, double threshold)
{
    FreshListMark mark;
    mark.text = floatToStr(count, formatSettings().decimalSeparator);
    if (count <= threshold) {
        mark.textColor = Qt::white;
        mark.background = colorFromBgr(0x0000FF);
    } else {
        mark.textColor = Qt::black;
    }
    return mark;
}

QColor TdcTouchButton::paintedFace(bool down) const
{
    if (down)
        return m_downColor.isValid() ? m_downColor : m_color.darker(110);
    if (m_hot)
        return m_hotTrackColor.isValid() ? m_hotTrackColor : m_color.lighter(112);
    return m_color;
}

// Each style keeps the face colour at the middle of the button, so the down
// and hot-track colours read the same in all of them.
void TdcTouchButton::paintFace(QPainter& p, const QColor& face, bool down) const
{
    const QRectF box = QRectF(rect());
    const int frame = std::max(FBorderWidth, 1);
    switch (m_style) {
    case bsNormal:
        p.fillRect(box, face);
        drawBevel(p, box, FBorderWidth, m_lightColor, m_shadowColor, down);
        break;
    case bsEncarta:
        // Flat until the pointer is over it or it is pressed.
        p.fillRect(box, face);
        if (down || m_hot)
            drawFrame(p, box, frame, m_shadowColor);
        break;
    case bsKDE: {
        // Bulging out: lit from the top, the face colour below.
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        const QColor lit = mix(m_lightColor, face);
        g.setColorAt(0, down ? face.darker(115) : lit);
        g.setColorAt(0.5, face);
        g.setColorAt(1, down ? lit : face.darker(115));
        p.fillRect(box, g);
        drawBevel(p, box, FBorderWidth, m_lightColor, m_shadowColor, down);
        break;
    }
    case bsModern: {
        // Hollowed in: darker at the top, lit towards the bottom.
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, down ? face.lighter(125) : face.darker(120));
        g.setColorAt(0.5, face);
        g.setColorAt(1, down ? face.darker(120) : face.lighter(125));
        p.fillRect(box, g);
        drawBevel(p, box, FBorderWidth, m_lightColor, m_shadowColor, down);
        break;
    }
    case bsOld: {
        // The classic key: a black outline around a double bevel.
        p.fillRect(box, face);
        drawFrame(p, box, 1, Qt::black);
        const QRectF inner = box.adjusted(1, 1, -1, -1);
        drawBevel(p, inner, FBorderWidth, m_lightColor, m_shadowColor, down);
        const qreal in = FBorderWidth;
        drawBevel(p, inner.adjusted(in, in, -in, -in), 1, face.lighter(130), face.darker(150), down);
        break;
    }
    case bsShape: {
        // A rounded key standing on its parent's background.
        const qreal radius = std::min(box.width(), box.height()) / 4;
        const qreal half = frame / 2.0;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(down ? m_lightColor : m_shadowColor, frame));
        p.setBrush(face);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
        p.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    case bsQuicken: {
        // Flat with a shine over the upper half and a thin outline.
        p.fillRect(box, face);
        QColor shine = m_lightColor;
        shine.setAlphaF(down ? 0.15 : 0.35);
        p.fillRect(QRectF(box.left(), box.top(), box.width(), std::floor(box.height() / 2)), shine);
        drawFrame(p, box, 1, m_shadowColor);
        break;
    }
    }
}

void TdcTouchButton::paintFreshList(QPainter& p) const
{
    const FreshListMark mark = freshListMark(FFreshListCount, FFreshListThreshold);
    // 12 points at the screens' 96 dots per inch.
    const QFont bold = arialFont(16, QFont::Bold);
    p.setFont(bold);
    const QFontMetrics metrics(bold);
    const QRect at(width() - kFreshListRightInset, kMarkInset, metrics.horizontalAdvance(mark.text), metrics.height());
    if (mark.background.isValid())
        p.fillRect(at, mark.background);
    p.setPen(mark.textColor);
    p.drawText(at, Qt::AlignLeft | Qt::AlignTop, mark.text);
}

void TdcTouchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool down = isDown() || m_down;
    paintFace(p, paintedFace(down), down);

    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(0x80, 0x80, 0x80));
    const QRect textBox = rect().adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    p.drawText(down ? textBox.translated(1, 1) : textBox, Qt::AlignCenter | Qt::TextWordWrap, text());

    const QString badge = m_state.takeBadge(down);
    if (!badge.isEmpty()) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const QFontMetrics metrics(bold);
        const QRect at(kMarkInset, kMarkInset, metrics.horizontalAdvance(badge), metrics.height());
        p.fillRect(at, Qt::black);
        p.setPen(Qt::white);
        p.drawText(at, Qt::AlignLeft | Qt::AlignTop, badge);
    }

    if (FOnFreshList)
        paintFreshList(p);
}
