#pragma once

#include "report/ReportEngine.h"
#include "report/ReportFunctions.h"
#include "widgets/ErrorHook.h"

#include <QWidget>

class TReportParam;

// Prints the stored report of number nReportID at once, without a print or
// search dialog, on the print queue printerName (a name holding "/" is a PDF
// file's path instead), selecting rows with slPrimKeys when given.
//
// False without doing anything for the printer "None" (exact case) or an
// empty name, or a number below 1; False after "Report not found!" for a
// number ReportItem does not hold; False when the report's password is
// refused or cancelled. When the criteria select nothing, nothing is printed
// and nothing is shown. Errors of the template, the criteria, the data or the
// printer (an unknown print queue among them) pass to the caller.
bool PrintReportByID(int nReportID, const QString& printerName, const TReportParam* slPrimKeys);

// The report form: never shown, it carries the report engine for one print.
// While it exists it is the application's handler of unhandled errors; the
// handler it replaced is put back when it is freed.
class TformReportCore : public QWidget
{
    Q_OBJECT

public:
    explicit TformReportCore(QWidget* owner = nullptr);
    ~TformReportCore() override;

    ReportEngine RepEngine;

    bool PrintReport(int nReportID, const TReportParam* slPrimKeys);
    void ApplyReportParams(const TReportParam& params);
    bool InitializeReports();
    bool OpenItemPipeline();
    void SetCurrentReportName(const QString& name);
    void ReportExceptionHandler(const std::exception& error);

    QString CurrentReportName() const { return FCurrentReportName; }
    QString PrinterName() const { return FPrinterName; }
    void setPrinterName(const QString& name) { FPrinterName = name; }

    quint8 FrtmVersion = 1;
    int FCurrentFolderId = -1;
    QString FCurrentReportName;
    int FCurrentItemNumber = -1;
    int FCurrentItemType = -1;
    bool FDoingImport = false;
    bool FDoingExport = false;
    bool FInitialized = false;
    QString FPrinterName;
    bool FNoDataNoDialog = false;

private:
    void FormCreate();
    void FormDestroy();

    UnhandledErrorHandler m_previousErrorHandler;
};

// Creates the report form on the data module's databases.
TformReportCore* CreateReportCore(QWidget* owner);

// The report-language functions this unit lends to every template, listed
// under "Special Functions".
class TdcProductionStorage : public ReportFunction
{
public:
    QString category() const override;
};

// procedure GetProductionList(nTicket, nLineOrder : integer; aStringList: TStringList);
// Reads its arguments when the production plug-in is there; it changes
// nothing, so the list comes back as the template passed it.
class TdcGetProductionListFunction : public TdcProductionStorage
{
public:
    QString signature() const override;
    bool isFunction() const override { return false; }
    bool hasParams() const override { return true; }
    void execute(ReportFunctionParams& aParams) override;
};

// function GetReportPassValue(sFieldName : string) : string;
// The data module's pass value of that name; empty when none was set.
class TdcGetReportParamFunction : public TdcProductionStorage
{
public:
    QString signature() const override;
    bool isFunction() const override { return true; }
    bool hasParams() const override { return true; }
    void execute(ReportFunctionParams& aParams) override;
};

// Registers "GetProductionList" and "GetReportPassValue" with the report
// engine; the program does so before its first screen and takes them back
// with ReportCoreFinalization at its end.
void ReportCoreInitialization();
void ReportCoreFinalization();
