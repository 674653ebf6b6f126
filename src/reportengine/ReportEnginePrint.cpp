#include "reportengine/ReportEngine.h"

#include "os/PrivateFiles.h"
#include "reportengine/PrintService.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{

// The templates name Arial; Liberation Sans has its metrics.
QFont printFont(const ReportFont& face)
{
    QString family = face.family;
    if (family.isEmpty() || family.compare(u"Arial", Qt::CaseInsensitive) == 0)
        family = QStringLiteral("Liberation Sans");
    QFont font(family);
    font.setPointSizeF(face.pointSize);
    font.setBold(face.bold);
    font.setItalic(face.italic);
    return font;
}

// A queue the print service does not know, or no print service to ask: from
// here both look alike, but a stopped service wants another remedy.
ReportError missingPrinter(const QString& name)
{
    if (!name.isEmpty() && !printServiceReachable())
        return ReportError(
            QStringLiteral("The print service (CUPS) cannot be reached, so nothing was printed on \"%1\"").arg(name));
    return ReportError(QStringLiteral("The printer \"%1\" was not found").arg(name));
}

} // namespace

void drawReportPage(QPainter& painter, const ReportPage& page, double pixelsPerMm)
{
    const double k = pixelsPerMm;
    auto px = [k](const QRectF& mm) { return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k); };
    for (const ReportDrawOp& op : page.ops) {
        if (op.kind == ReportDrawOp::Kind::Line) {
            painter.setPen(QPen(Qt::black, std::max(1.0, op.thickness * k)));
            painter.drawLine(
                QPointF(op.rect.left() * k, op.rect.top() * k), QPointF(op.rect.right() * k, op.rect.bottom() * k));
        } else {
            painter.setPen(Qt::black);
            QFont font = printFont(op.font);
            // Point sizes are for the page: on a screen the font follows the page's scale.
            if (painter.device() && painter.device()->logicalDpiY() > 0)
                font.setPointSizeF(op.font.pointSize * k * 25.4 / painter.device()->logicalDpiY());
            painter.setFont(font);
            painter.drawText(px(op.rect), int(op.alignment | Qt::AlignVCenter | Qt::TextSingleLine), op.text);
        }
    }
}

void checkReportOutput(const ReportOutput& output)
{
    if (output.kind() == ReportOutput::Kind::PdfFile) {
        if (output.target().isEmpty())
            throw ReportError(QStringLiteral("No file was named for the report"));
        return;
    }
    // An empty or unknown name would make QPrinter write a PDF file or pick another printer.
    if (output.target().isEmpty() || QPrinterInfo::printerInfo(output.target()).isNull())
        throw missingPrinter(output.target());
}

void printReportDocument(const ReportDocument& document, const ReportOutput& output, const QString& documentName)
{
    checkReportOutput(output);
    QPrinter printer(QPrinter::HighResolution);
    if (output.kind() == ReportOutput::Kind::PdfFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output.target());
        // The printer writes into the file that is there, keeping its mode; a
        // receipt names staff and their pay.
        makePrivateFile(output.target());
    } else {
        printer.setPrinterName(output.target());
        if (printer.printerName() != output.target() || printer.outputFormat() != QPrinter::NativeFormat)
            throw missingPrinter(output.target());
    }
    printer.setDocName(documentName);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(document.pageSizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);

    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("The report could not be sent to \"%1\"").arg(output.target()));
    const double k = printer.resolution() / 25.4;
    bool first = true;
    for (const ReportPage& page : document.pages) {
        if (!first)
            printer.newPage();
        first = false;
        drawReportPage(painter, page, k);
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("The report could not be finished on \"%1\"").arg(output.target()));
}
