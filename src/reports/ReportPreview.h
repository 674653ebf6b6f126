#pragma once

#include "reportengine/ReportEngine.h"

#include <QWidget>

// The pages of a generated report drawn on the screen, one below the other,
// at a zoom in per cent.
class ReportPreview : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPreview(QWidget* parent = nullptr);

    void setDocument(ReportDocument document);
    const ReportDocument& document() const { return m_document; }
    int zoom() const { return m_zoom; }
    void setZoom(int percent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double pixelsPerMm() const;
    void fitToPages();

    ReportDocument m_document;
    int m_zoom = 100;
};
