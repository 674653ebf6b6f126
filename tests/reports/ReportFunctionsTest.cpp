#include "reports/ReportCore.h"
#include "support/DataModuleTest.h"
#include "support/PdfText.h"

#include <QTemporaryDir>

namespace
{

// Registers the functions for one case and takes them back, as the program's start and end do.
class ReportFunctionsTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ReportCoreInitialization();
    }
    void TearDown() override
    {
        ReportCoreFinalization();
        DataModuleTest::TearDown();
    }
    int storeReport(const QString& xml)
    {
        DbQuery insert(system(),
            QStringLiteral("INSERT INTO \"ReportItem\" (\"Folder Number\", \"Name\", \"Item Type\", \"Template\") "
                           "VALUES (1, 'Pass', 1, ?) RETURNING \"Number\""));
        insert.bind(xml).exec();
        EXPECT_TRUE(insert.next());
        return int(insert.integer(0));
    }
    QTemporaryDir m_dir;
};

QString passValueReport(const QString& expr)
{
    return QStringLiteral("<report pipeline=\"Staff\"><page width=\"80\" height=\"auto\"/><data>"
                          "<pipeline name=\"Staff\" table=\"Staff\"><field name=\"Code\"/></pipeline></data>"
                          "<detail height=\"8\"><text x=\"0\" y=\"0\" width=\"70\" height=\"8\" expr=\"%1\"/></detail>"
                          "</report>")
        .arg(expr.toHtmlEscaped());
}

TEST_P(ReportFunctionsTest, TemplatePrintsThePassValueThatWasSet)
{
    insertStaff({ .code = QStringLiteral("1234") });
    dm().SetReportPassValue(QStringLiteral("Shift"), QStringLiteral("Night"));
    const int report = storeReport(passValueReport(
        QStringLiteral("'Shift ' + GetReportPassValue('SHIFT') + '|' + GetReportPassValue('Never') + '|' + [Code]")));
    const QString pdf = m_dir.filePath(QStringLiteral("pass.pdf"));
    ASSERT_TRUE(PrintReportByID(report, pdf, nullptr));
    EXPECT_EQ(pdfText(pdf).trimmed(), QStringLiteral("Shift Night||1234"));
}

TEST_P(ReportFunctionsTest, ProductionListProcedureLeavesTheListAsPassed)
{
    const QStringList given { QStringLiteral("Crust"), QStringLiteral("Ham") };
    const std::unique_ptr<ReportFunction> f = ReportFunctionRegistry::create(QStringLiteral("GetProductionList"));
    ASSERT_TRUE(f);
    ReportFunctionParams params({ 7, 1, given });
    f->ExecuteFunction(params);
    EXPECT_EQ(params.values(), QVariantList({ 7, 1, given }));
}

TEST_P(ReportFunctionsTest, TemplateMayCallTheProductionListProcedure)
{
    insertStaff({ .code = QStringLiteral("1234") });
    const int report = storeReport(passValueReport(QStringLiteral("GetProductionList(7, 1, [Code])")));
    const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
    EXPECT_TRUE(PrintReportByID(report, pdf, nullptr));
    EXPECT_EQ(pdfText(pdf).trimmed(), QString()) << "a procedure prints nothing";
}

CVN_DB_TEST_SUITE(ReportFunctionsTest);

TEST(ReportFunctionRegistrationTest, BothFunctionsAreSpecialFunctionsFromStartToEnd)
{
    ReportCoreInitialization();
    for (const char* name : { "GetProductionList", "GetReportPassValue" }) {
        const std::unique_ptr<ReportFunction> f = ReportFunctionRegistry::create(QString::fromUtf8(name));
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(f->Category(), QStringLiteral("Special Functions"));
        EXPECT_TRUE(f->HasParams());
        ReportFunctionSignature sig;
        ASSERT_TRUE(parseReportFunctionSignature(f->GetSignature(), sig)) << name;
        EXPECT_EQ(sig.name, QString::fromUtf8(name));
        EXPECT_EQ(sig.isFunction, f->IsFunction());
    }
    EXPECT_EQ(ReportFunctionRegistry::create(QStringLiteral("GetProductionList"))->GetSignature(),
        QStringLiteral("procedure GetProductionList(nTicket, nLineOrder : integer; aStringList: TStringList);"));
    EXPECT_EQ(ReportFunctionRegistry::create(QStringLiteral("GetReportPassValue"))->GetSignature(),
        QStringLiteral("function GetReportPassValue(sFieldName : string) : string;"));

    // Without a data module the function has nothing to read from: empty text.
    ReportFunctionParams params({ QStringLiteral("Shift") });
    ReportFunctionRegistry::create(QStringLiteral("GetReportPassValue"))->ExecuteFunction(params);
    EXPECT_EQ(params.value(1), QVariant(QString()));

    ReportCoreFinalization();
    EXPECT_FALSE(ReportFunctionRegistry::isRegistered(QStringLiteral("GetProductionList")));
    EXPECT_FALSE(ReportFunctionRegistry::isRegistered(QStringLiteral("GetReportPassValue")));
    ReportEngine engine;
    EXPECT_THROW(engine.loadTemplate(passValueReport(QStringLiteral("GetReportPassValue('Shift')"))), ReportError);
}

} // namespace
