/*
 * Supplies the two report-language routines this unit lends to templates, both filed under Special
 * Functions. Their factories are registered with the report function registry by name, and
 * ReportCoreFinalization removes the same names.
 */
#include "data/dmCVNMain.h"
#include "reports/ReportCore.h"

namespace
{
const QString kGetProductionList = QStringLiteral("GetProductionList");
const QString kGetReportPassValue = QStringLiteral("GetReportPassValue");
} // namespace

QString TdcProductionStorage::Category() const
{
    return QStringLiteral("Special Functions");
}

QString TdcGetProductionListFunction::GetSignature() const
{
    return QStringLiteral("procedure GetProductionList(nTicket, nLineOrder : integer; aStringList: TStringList);");
}

void TdcGetProductionListFunction::ExecuteFunction(ReportFunctionParams& aParams)
{
    // Without a data module or the production plug-in, the call returns before reading anything.
    if (!DataModuleMain || !DataModuleMain->ProductionTemplateAdded())
        return;
    // The production plug-in fills nothing in here: the arguments are read
    // and the list goes back untouched.
    [[maybe_unused]] const qint64 nTicket = aParams.value(0).toLongLong();
    [[maybe_unused]] const qint64 nLineOrder = aParams.value(1).toLongLong();
    [[maybe_unused]] const QStringList aStringList = aParams.value(2).toStringList();
}

QString TdcGetReportParamFunction::GetSignature() const
{
    return QStringLiteral("function GetReportPassValue(sFieldName : string) : string;");
}

void TdcGetReportParamFunction::ExecuteFunction(ReportFunctionParams& aParams)
{
    // Slot 1, after the single argument, receives the result; with no data module it is the empty
    // string.
    QString result;
    const QString fieldName = aParams.value(0).toString();
    if (DataModuleMain)
        result = DataModuleMain->GetReportPassValue(fieldName);
    aParams.setValue(1, result);
}

void ReportCoreInitialization()
{
    // The names registered here are the ones ReportCoreFinalization removes, so both lists must
    // change together.
    ReportFunctionRegistry::registerFunction(
        kGetProductionList, [] { return std::make_unique<TdcGetProductionListFunction>(); });
    ReportFunctionRegistry::registerFunction(
        kGetReportPassValue, [] { return std::make_unique<TdcGetReportParamFunction>(); });
}

void ReportCoreFinalization()
{
    ReportFunctionRegistry::unregisterFunction(kGetProductionList);
    ReportFunctionRegistry::unregisterFunction(kGetReportPassValue);
}
