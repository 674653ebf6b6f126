#pragma once

#include "db/Database.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportFunctions.h"
#include "reports/MemoryTable.h"
#include "reports/ReportTemplateStore.h"
#include "widgets/ErrorHook.h"

#include <QVariantHash>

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
//
// The report is read from the data module's databases: this is where the
// program makes its report form.
bool PrintReportByID(int nReportID, const QString& printerName, const TReportParam* slPrimKeys);

// The box-label template's data pipeline, filled by BuildBoxLabelData.
inline const QString kBoxLabelPipeline = QStringLiteral("BoxLabelData");
// The fields of the box-label table, in order.
const QStringList& boxLabelFields();

// The name a folder number that ReportFolder does not hold goes by.
inline const QString kMyReportsFolder = QStringLiteral("My Reports");
inline constexpr int kRecycleBinFolder = -2;
// The report designer's window settings, in the current user's registry.
inline const QString kRepDesignerKey = QStringLiteral("\\software\\Corvane\\RepDesigner");

// The databases the report form works on: the system database holds the
// report library and the data dictionary, the app database the data the
// reports print.
struct ReportDatabases {
    Database system;
    Database app;
};

// The report form: never shown, it carries the report engine for one print
// and the operations of the report library over ReportItem. While it exists
// it is the application's handler of unhandled errors; the handler it
// replaced is put back when it is freed.
class TformReportCore : public QWidget
{
    Q_OBJECT

public:
    explicit TformReportCore(const ReportDatabases& databases, QWidget* owner = nullptr);
    ~TformReportCore() override;

    ReportEngine RepEngine;
    ReportTemplateStore RepTemplate;
    // ReportItem, the item pipeline of the template store.
    ReportItemPipeline plReportItems;
    // Runs on a preview of the report as it is created; set once a template is loaded.
    std::function<void(QWidget*)> OnPreviewFormCreate;
    // Filled for a box-label template just before it prints.
    MemoryTable mtbBoxLabelData;
    // Copies of the data dictionary's DataTable and DataField.
    MemoryTable mtbTables;
    MemoryTable mtbFields;
    // The data dictionary's joins, read from ReportJoin.
    MemoryTable plJoins;

    // Printing
    bool PrintReport(int nReportID, const TReportParam* slPrimKeys);
    void ApplyReportParams(const TReportParam& params);
    bool InitializeReports();
    bool OpenItemPipeline();
    void SetTemplateEvents();
    void SetCurrentReportName(const QString& name);
    void ReportExceptionHandler(const std::exception& error);
    // Copies DataTable into mtbTables, DataField into mtbFields and ReportJoin
    // into plJoins, fields and rows.
    void LoadDataDictionary();

    // The template store's steps
    bool TemplateLocateRecord(const ReportTemplateStore& aTemplate, const QString& name);
    // By the template's file extension: "rtm" 1, "ctm" 2, "dtm" 3, anything else 1.
    static int ItemTypeOfTemplate(const ReportTemplateStore& aTemplate);
    // The first row in number order of that folder and type whose name
    // matches regardless of case becomes the current row.
    bool LocateReportItem(const QString& name, int itemType, int folder);
    void TemplateLoadEnd();
    void PreviewFormCreate(QWidget* preview);
    // The designer's save bookkeeping on the row being written: item type,
    // folder, size, and the server's time as modified (and created, the first time).
    void TemplateSaveEnd(const ReportTemplateStore& aTemplate, qint64 streamSize);
    // Loads the template of that name in the current folder through the
    // store's events; false when there is none.
    bool loadTemplateFromDatabase(const QString& name);
    // Writes the store's template into the row of that name in the current
    // folder, or a new row, through the store's events.
    void saveTemplateToDatabase(const QString& name);

    // Box labels
    void BuildBoxLabelData(const TReportParam* params);

    // The report library. A selection is a list of report numbers as text;
    // with fewer than two entries nReportNumber alone is acted on.
    // Returns the number, as text, of the report to select afterwards.
    QString DeleteReports(int nReportNumber, const QStringList& aSelectedList);
    // Refuses an empty name, or one longer than the field, with a message.
    void RenameReport(int nReportID, const QString& sNewName);
    void MoveReports(int nReportNumber, int nNewFolder, const QStringList& aSelectedList);
    void MarkAsFavoriteReport(int nReportID);
    // One report through the export dialog; several into a folder chosen,
    // two of the same name never in one file.
    void ExportReports(int nReportNumber, const QStringList& aSelectedList);
    // Writes the current report to path (with its type's extension unless
    // the path ends in one), whole or not at all; false after telling the user.
    bool ExportReportToFile(const QString& path);
    static QString MakeValidFileName(const QString& name);
    QString GetFolderName(int folder);
    bool ImportReports(int nCurrentFolder);
    void DoAutoImport();

    // The designer: edits the stored template of that number and saves it
    // through the save bookkeeping. False for a number ReportItem lacks.
    bool designReport(int nReportID);
    void RepDesignerShow(QWidget* designer);
    void RepDesignerClose();
    void RepDesignerCreate();
    void About1Click();

    QString CurrentReportName() const { return FCurrentReportName; }
    QString PrinterName() const { return FPrinterName; }
    void setPrinterName(const QString& name) { FPrinterName = name; }
    // The ReportItem row the item pipeline stands on; -1 for none.
    int currentItemRow() const { return FItemPipeline->row; }

    quint8 FrtmVersion = 1;
    int FCurrentFolderId = -1;
    QString FCurrentReportName;
    int FCurrentItemNumber = -1;
    int FCurrentItemType = -1;
    bool FDoingImport = false;
    bool FDoingExport = false;
    // plReportItems, from FormCreate on.
    ReportItemPipeline* FItemPipeline = nullptr;
    // Not read: templates are always kept binary here.
    TemplateFormat FItemFormat = TemplateFormat::Binary;
    bool FInitialized = false;
    QString FPrinterName;
    bool FNoDataNoDialog = false;

private:
    enum class ItemState { Browse, Edit, Insert };

    void FormCreate();
    void FormDestroy();
    void DeleteReport(int nReportNumber);
    // Positions the item pipeline on that row; false when it does not exist.
    bool findItem(int number);
    QList<int> selection(int nReportNumber, const QStringList& aSelectedList) const;

    Database m_system;
    Database m_app;
    UnhandledErrorHandler m_previousErrorHandler;
    ItemState m_itemState = ItemState::Browse;
    // The fields written into the row being edited or inserted.
    QVariantHash m_itemChanges;
};

// Creates the report form on those databases, its data dictionary loaded.
TformReportCore* CreateReportCore(const ReportDatabases& databases, QWidget* owner);

// The report-language functions this unit lends to every template, listed
// under "Special Functions".
class TdcProductionStorage : public ReportFunction
{
public:
    QString Category() const override;
};

// procedure GetProductionList(nTicket, nLineOrder : integer; aStringList: TStringList);
// Reads its arguments when the production plug-in is there; it changes
// nothing, so the list comes back as the template passed it.
class TdcGetProductionListFunction : public TdcProductionStorage
{
public:
    QString GetSignature() const override;
    bool IsFunction() const override { return false; }
    bool HasParams() const override { return true; }
    void ExecuteFunction(ReportFunctionParams& aParams) override;
};

// function GetReportPassValue(sFieldName : string) : string;
// The data module's pass value of that name; empty when none was set.
class TdcGetReportParamFunction : public TdcProductionStorage
{
public:
    QString GetSignature() const override;
    bool IsFunction() const override { return true; }
    bool HasParams() const override { return true; }
    void ExecuteFunction(ReportFunctionParams& aParams) override;
};

// Registers "GetProductionList" and "GetReportPassValue" with the report
// engine; the program does so before its first screen and takes them back
// with ReportCoreFinalization at its end.
void ReportCoreInitialization();
void ReportCoreFinalization();
