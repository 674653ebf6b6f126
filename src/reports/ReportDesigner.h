#pragma once

#include "reportengine/ReportEngine.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QTimer;
class ReportPreview;
class TformReportCore;

// The report designer: edits the XML of the template the report form holds,
// shows it rendered by the report engine beside the text, and saves it into
// ReportItem through the form's save bookkeeping (never into a file). It
// opens maximised and keeps its window settings in the current user's
// registry key "\software\Corvane\RepDesigner".
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    // The preview reads its rows from app.
    ReportDesigner(TformReportCore& form, const Database& app, QWidget* parent = nullptr);

    QMenuBar* menuBar = nullptr;
    QPlainTextEdit* edTemplate = nullptr;
    ReportPreview* preview = nullptr;
    QLabel* labStatus = nullptr;
    QAction* actSave = nullptr;
    QAction* HelpTopics1 = nullptr;
    QAction* About1 = nullptr;

    // Checks the text as a template and saves it; false (with the reason
    // shown) when it is not one.
    bool saveTemplate();
    // Renders the text as it stands now.
    void refreshPreview();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void restoreSettings();
    void storeSettings();

    TformReportCore& m_form;
    ReportEngine m_previewEngine;
    QTimer* m_previewTimer = nullptr;
    bool m_shown = false;
};
