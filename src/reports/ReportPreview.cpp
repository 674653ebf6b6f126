/*
 * A widget that paints every page of a generated document in a column on a grey background, each
 * page a white sheet scaled from millimetres to pixels by the screen's logical DPI and the zoom.
 * Changing the document or the zoom recomputes the size hint and, when the widget is not a
 * top-level window, resizes to it so an enclosing scroll area can scroll over all the pages.
 */
#include "reports/ReportPreview.h"

#include <QPaintEvent>
#include <QPainter>

namespace
{
constexpr int kPageGap = 12;
} // namespace

ReportPreview::ReportPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::gray);
    setPalette(p);
}

void ReportPreview::setDocument(ReportDocument document)
{
    m_document = std::move(document);
    fitToPages();
    updateGeometry();
    update();
}

void ReportPreview::setZoom(int percent)
{
    // The zoom is kept to 10 to 400 per cent; 500 becomes 400.
    m_zoom = std::clamp(percent, 10, 400);
    fitToPages();
    updateGeometry();
    update();
}

void ReportPreview::fitToPages()
{
    // Inside a scroll area the pages set the size; a window keeps the size it was given.
    if (!isWindow())
        resize(sizeHint());
}

double ReportPreview::pixelsPerMm() const
{
    // At 96 dpi and 100 per cent: 96 / 25.4 is about 3.78 pixels per millimetre.
    return logicalDpiX() / 25.4 * m_zoom / 100.0;
}

QSize ReportPreview::sizeHint() const
{
    const double k = pixelsPerMm();
    const int pageWidth = int(m_document.pageSizeMm.width() * k);
    const int pageHeight = int(m_document.pageSizeMm.height() * k);
    const int pages = int(m_document.pages.size());
    // Two 210 x 297 mm pages at 3.78 px/mm are 793 x 1122 px each, giving 817 x (2 x 1134 + 12) =
    // 817 x 2280. With no pages the height is 12.
    return QSize(pageWidth + 2 * kPageGap, pages * (pageHeight + kPageGap) + kPageGap);
}

void ReportPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double k = pixelsPerMm();
    // Painting uses unrounded page sizes, while sizeHint truncates them to whole pixels.
    const QSizeF page(m_document.pageSizeMm.width() * k, m_document.pageSizeMm.height() * k);
    double top = kPageGap;
    for (const ReportPage& p : m_document.pages) {
        painter.save();
        painter.translate(kPageGap, top);
        painter.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
        // The translate places the page and drawReportPage draws in its coordinates; restore
        // undoes the translate before the next page.
        drawReportPage(painter, p, k);
        painter.restore();
        top += page.height() + kPageGap;
    }
}
