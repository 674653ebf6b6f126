#include "reports/ReportCore.h"

#include "data/dmCVNMain.h"
#include "reports/ReportParam.h"
#include "reports/ReportPassword.h"
#include "widgets/MessageSink.h"

#include <QPrinterInfo>
#include <memory>

namespace
{

const QString kOpenItems = QStringLiteral("SELECT \"Number\" FROM \"ReportItem\" WHERE \"Number\" = ?");
const QString kFindItem
    = QStringLiteral("SELECT \"Folder Number\", \"Name\", \"Item Type\", \"Password\", \"Template\" "
                     "FROM \"ReportItem\" WHERE \"Number\" = ?");

const QString kFieldMissing
    = QStringLiteral("This report cannot be generated.  This report definition requires a data field that is not "
                     "present in the current set of data.\n\n");

} // namespace

bool PrintReportByID(int nReportID, const QString& printerName, const TReportParam* slPrimKeys)
{
    if (printerName == u"None" || printerName.isEmpty() || nReportID < 1)
        return false;
    const std::unique_ptr<TformReportCore> form(CreateReportCore(nullptr));
    form->setPrinterName(printerName);
    form->FNoDataNoDialog = true;
    return form->PrintReport(nReportID, slPrimKeys);
}

TformReportCore* CreateReportCore(QWidget* owner)
{
    return new TformReportCore(owner);
}

TformReportCore::TformReportCore(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("formReportCore"));
    setWindowTitle(QStringLiteral("Report Core"));
    FormCreate();
}

TformReportCore::~TformReportCore()
{
    FormDestroy();
}

void TformReportCore::FormCreate()
{
    FrtmVersion = 1;
    m_previousErrorHandler = setUnhandledErrorHandler([this](const std::exception& e) { ReportExceptionHandler(e); });
}

void TformReportCore::FormDestroy()
{
    setUnhandledErrorHandler(std::move(m_previousErrorHandler));
}

bool TformReportCore::OpenItemPipeline()
{
    try {
        DbQuery(DataModuleMain->DatabaseSystem, kOpenItems).bind(0).exec();
        return true;
    } catch (const std::exception&) {
        appMessages().show(
            MessageType::Confirmation, QStringLiteral("Report Item Pipeline could not be opened"), QMessageBox::Ok);
        return false;
    }
}

bool TformReportCore::InitializeReports()
{
    if (!FInitialized && OpenItemPipeline()) {
        FCurrentFolderId = -1;
        FCurrentReportName.clear();
        FCurrentItemType = -1;
        FCurrentItemNumber = -1;
        FInitialized = true;
    }
    return FInitialized;
}

void TformReportCore::SetCurrentReportName(const QString& name)
{
    FCurrentReportName = name;
}

void TformReportCore::ApplyReportParams(const TReportParam& params)
{
    params.CreateSearchCriteria(RepEngine);
}

bool TformReportCore::PrintReport(int nReportID, const TReportParam* slPrimKeys)
{
    RepEngine.reset();
    RepEngine.setDatabase(DataModuleMain->DatabaseApp);
    if (!InitializeReports() || nReportID < 1)
        return false;

    DbQuery item(DataModuleMain->DatabaseSystem, kFindItem);
    item.bind(nReportID).exec();
    if (!item.next()) {
        appMessages().show(MessageType::Error, QStringLiteral("Report not found!"), QMessageBox::Ok);
        return false;
    }
    const int folder = int(item.integer(0));
    const QString name = item.text(1);
    const int itemType = int(item.integer(2));
    const QString password = item.text(3);
    // The template is this row's own: the one whose password was asked for.
    const QString templateText = item.text(4);

    if (!password.isEmpty() && !AskReportPassword(this, password))
        return false;

    FCurrentItemNumber = nReportID;
    FCurrentFolderId = folder;
    FCurrentItemType = itemType;
    SetCurrentReportName(name);

    RepEngine.loadTemplate(templateText);
    // Without data the engine prints nothing and shows nothing, which is all
    // FNoDataNoDialog asks for.
    if (slPrimKeys)
        ApplyReportParams(*slPrimKeys);

    QString printer = FPrinterName;
    FPrinterName.clear();
    if (printer.isEmpty())
        printer = QPrinterInfo::defaultPrinterName();
    RepEngine.print(ReportOutput::fromPrinterName(printer), name);
    RepEngine.reset();
    return true;
}

void TformReportCore::ReportExceptionHandler(const std::exception& error)
{
    if (const auto* missing = dynamic_cast<const ReportFieldMissingError*>(&error)) {
        appMessages().show(MessageType::Error, kFieldMissing + missing->message(), QMessageBox::Ok);
        return;
    }
    showStandardError(error);
}
