#include "reports/ReportParam.h"
#include "format/FormatSettings.h"
#include "format/NumberText.h"
#include "reportengine/ReportEngine.h"
#include "support/DbTest.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace
{

std::string joined(const QStringList& lines)
{
    return lines.join(QStringLiteral("\n")).toStdString();
}

class ReportParamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A month-first workstation as Windows sets up en-US: a four-digit year.
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
    }
    // The two pipelines of the time receipt; criteria go in without touching data.
    static void loadReceiptLikeTemplate(ReportEngine& engine)
    {
        engine.loadTemplate(QStringLiteral(
            "<report pipeline=\"Staff\"><data>"
            "<pipeline name=\"Staff\" table=\"Staff\"><field name=\"Code\"/></pipeline>"
            "<pipeline name=\"Hours\" table=\"Hours\" master=\"Staff\"><field name=\"Staff Code\"/>"
            "<field name=\"Business Day\" type=\"date\"/><link field=\"Staff Code\" master=\"Code\"/></pipeline>"
            "</data></report>"));
    }
};

TEST_F(ReportParamTest, TimeReceiptLinesAreExactAndReadBack)
{
    // As the clock-out builds them: the staff code, and the pay period in the short date format.
    TReportParam params;
    EXPECT_FALSE(params.IsSQL);
    params.AddCriteria(QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"), ctEqual,
        QStringLiteral("1234"), false);
    params.AddCriteria(QStringLiteral("Hours"), QStringLiteral("Business Day"), QStringLiteral("Business Day"),
        ctBetween, criteriaDatesText({ QDate(2025, 3, 1), QDate(2025, 3, 14) }), false);
    EXPECT_EQ(joined(params),
        "Staff;Code;Staff Code;0;1234;F;\n"
        "Hours;Business Day;Business Day;8;3/1/2025,3/14/2025;F;");

    EXPECT_EQ(params.GetValueAsString(QStringLiteral("Code")), QStringLiteral("1234"));
    EXPECT_EQ(params.GetValueAsInteger(QStringLiteral("Code")), 1234);
    EXPECT_EQ(params.GetValueAsString(QStringLiteral("Business Day")), QStringLiteral("3/1/2025,3/14/2025"));

    QString rest = params[1];
    QStringList fields;
    QString token;
    while (!rest.isEmpty()) {
        NextToken(rest, u';', token);
        fields << token;
    }
    EXPECT_EQ(joined(fields), "Hours\nBusiness Day\nBusiness Day\n8\n3/1/2025,3/14/2025\nF");

    ReportEngine engine;
    loadReceiptLikeTemplate(engine);
    params.CreateSearchCriteria(engine);
    ASSERT_EQ(engine.searchCriteria().size(), 2u);
    const SearchCriterion& period = engine.searchCriteria()[1];
    EXPECT_EQ(period.pipeline, QStringLiteral("Hours"));
    EXPECT_EQ(period.field, QStringLiteral("Business Day"));
    EXPECT_EQ(period.alias, QStringLiteral("Business Day"));
    EXPECT_EQ(period.op, SearchOperator::Between);
    EXPECT_EQ(period.values, QStringLiteral("3/1/2025,3/14/2025"));
    EXPECT_FALSE(period.mandatory);
}

// A short date that cannot carry a day through hands the whole value over
// as the database writes dates.
TEST_F(ReportParamTest, DatesTheShortFormatCannotCarryGoInTheDatabasesForm)
{
    const struct {
        const char* format;
        QDate start;
        QDate end;
        const char* value;
    } cases[] = {
        { "m/d/yyyy", QDate(2025, 3, 1), QDate(2025, 3, 14), "3/1/2025,3/14/2025" },
        { "m/d/yy", QDate(2049, 12, 18), QDate(2049, 12, 31), "12/18/49,12/31/49" },
        { "m/d/yy", QDate(2049, 12, 18), QDate(2050, 1, 1), "2049-12-18,2050-01-01" },
        { "m/d/yy", QDate(1949, 12, 18), QDate(1950, 1, 1), "1949-12-18,1950-01-01" },
        { "mmm d, yyyy", QDate(2025, 3, 1), QDate(2025, 3, 14), "2025-03-01,2025-03-14" },
        { "d;m;yyyy", QDate(2025, 3, 1), QDate(2025, 3, 14), "2025-03-01,2025-03-14" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.value);
        formatSettings().shortDateFormat = QString::fromLatin1(c.format);
        EXPECT_EQ(criteriaDatesText({ c.start, c.end }), QString::fromLatin1(c.value));
    }
}

TEST_F(ReportParamTest, NextTokenCutsAtTheFirstSeparatorOnly)
{
    struct Case {
        const char* before;
        const char* token;
        const char* after;
    };
    const Case cases[] = {
        { "a;b;c", "a", "b;c" },
        { ";b", "", "b" },
        { "abc", "abc", "" },
        { "", "", "" },
        { "a;", "a", "" },
    };
    for (const Case& c : cases) {
        QString s = QString::fromUtf8(c.before);
        QString token = QStringLiteral("old");
        NextToken(s, u';', token);
        EXPECT_EQ(token, QString::fromUtf8(c.token)) << c.before;
        EXPECT_EQ(s, QString::fromUtf8(c.after)) << c.before;
    }
}

TEST_F(ReportParamTest, ValueGettersEdgeCases)
{
    TReportParam params;
    params << QStringLiteral("P;Number;;0;12x;F;") << QStringLiteral("P;Count;;0;-7;F;")
           << QStringLiteral("P;Count;;0;99;F;") << QStringLiteral("P;Wide;;0; 5;F;")
           << QStringLiteral("P;Flag1;;0;True;F;") << QStringLiteral("P;Flag2;;0;T;F;")
           << QStringLiteral("P;Flag3;;0;tru;F;") << QStringLiteral("P;Flag4;;0;yes;F;")
           << QStringLiteral("P;Flag5;;0;1;F;") << QStringLiteral("P;Flag6;;0;;F;")
           << QStringLiteral("P;Flag7;;0;truth;F;");
    EXPECT_EQ(params.GetValueAsString(QStringLiteral("Count")), QStringLiteral("-7")) << "the first line wins";
    EXPECT_EQ(params.GetValueAsInteger(QStringLiteral("Count")), -7);
    EXPECT_EQ(params.GetValueAsString(QStringLiteral("count")), QString()) << "field names keep their case";
    EXPECT_EQ(params.GetValueAsString(QStringLiteral("Missing")), QString());
    EXPECT_EQ(params.GetValueAsInteger(QStringLiteral("Number")), 0);
    EXPECT_EQ(params.GetValueAsInteger(QStringLiteral("Wide")), 0);
    EXPECT_EQ(params.GetValueAsInteger(QStringLiteral("Missing")), 0);
    const std::pair<const char*, bool> flags[] = {
        { "Flag1", true },
        { "Flag2", true },
        { "Flag3", true },
        { "Flag4", false },
        { "Flag5", false },
        { "Flag6", false },
        { "Flag7", false },
        { "Missing", false },
    };
    for (const auto& [field, expected] : flags)
        EXPECT_EQ(params.GetValueAsBoolean(QString::fromUtf8(field)), expected) << field;
}

TEST_F(ReportParamTest, LinesBecomeCriteriaOfTheReport)
{
    TReportParam params;
    params << QStringLiteral(";Code;;0;1234;T;") << QStringLiteral("Staff;;Alias;0;x;F;")
           << QStringLiteral("Hours;Business Day;BD;9;3/1/2025,3/14/2025;t;");
    ReportEngine engine;
    loadReceiptLikeTemplate(engine);
    params.CreateSearchCriteria(engine);
    const std::vector<SearchCriterion>& c = engine.searchCriteria();
    ASSERT_EQ(c.size(), 2u) << "the line without a field name is skipped";
    EXPECT_EQ(c[0].pipeline, QStringLiteral("Staff")) << "an empty pipeline is the report's own";
    EXPECT_TRUE(c[0].mandatory);
    EXPECT_EQ(c[1].alias, QStringLiteral("BD"));
    EXPECT_EQ(c[1].op, SearchOperator::NotBetween);
    EXPECT_FALSE(c[1].mandatory) << "only T is mandatory";

    ReportEngine untouched;
    loadReceiptLikeTemplate(untouched);
    params.IsSQL = true;
    params.CreateSearchCriteria(untouched);
    EXPECT_TRUE(untouched.searchCriteria().empty());
}

TEST_F(ReportParamTest, AFieldHoldingTheSeparatorIsRefused)
{
    const QString bad = QStringLiteral("A;B");
    const QString good = QStringLiteral("A");
    struct Case {
        QString pipeline, field, alias, values;
    };
    const Case cases[] = {
        { bad, good, good, good },
        { good, bad, good, good },
        { good, good, bad, good },
        { good, good, good, bad },
    };
    for (const Case& c : cases) {
        TReportParam params;
        EXPECT_THROW(params.AddCriteria(c.pipeline, c.field, c.alias, ctEqual, c.values, false), ReportError);
        EXPECT_TRUE(params.isEmpty()) << "nothing half-written";
    }
    TReportParam params;
    try {
        params.AddCriteria(
            QStringLiteral("Staff"), QStringLiteral("Code"), QStringLiteral("Staff Code"), ctEqual, bad, false);
        ADD_FAILURE() << "a staff code holding \";\" was taken";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"A;B\""))) << e.what();
    }
}

TEST_F(ReportParamTest, BadLinesRaiseInsteadOfBeingDropped)
{
    const char* lines[] = {
        "Staff;Code;;15;1234;F;",
        "Staff;Code;;-1;1234;F;",
        "Staff;Nickname;;0;1234;F;",
        "Payroll;Code;;0;1234;F;",
        "Hours;Business Day;;14;yesterday;F;",
        "Hours;Business Day;;8;3/1/2025;F;",
        // A value that held ";": read as "12", it would select another row.
        "Staff;Code;;1;12;34;T;",
        "Staff;Code;;0;A;B;F;",
    };
    for (const char* line : lines) {
        TReportParam params;
        params << QString::fromUtf8(line);
        ReportEngine engine;
        loadReceiptLikeTemplate(engine);
        EXPECT_THROW(params.CreateSearchCriteria(engine), ReportError) << line;
        EXPECT_TRUE(engine.searchCriteria().empty()) << line;
    }
    TReportParam params;
    params << QStringLiteral("Staff;Code;;x;1234;F;");
    ReportEngine engine;
    loadReceiptLikeTemplate(engine);
    EXPECT_THROW(params.CreateSearchCriteria(engine), ConvertError);
}

// An order with its items, as the query of an item report joins them: the
// order's number first, the item's second, both called "Number".
class OrderItemRestrictionTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        m_db = openDatabase(QStringLiteral("order-items"));
        const QString integer = m_db.dialect().columnType(DbFieldKind::Integer);
        m_db.execute(QStringLiteral("CREATE TABLE \"Ord\" (\"Number\" %1)").arg(integer));
        m_db.execute(QStringLiteral("CREATE TABLE \"Item\" (\"Number\" %1, \"Ord\" %1)").arg(integer));
        m_db.execute(QStringLiteral("INSERT INTO \"Ord\" VALUES (1), (10)"));
        m_db.execute(QStringLiteral("INSERT INTO \"Item\" VALUES (10, 1), (11, 1), (12, 10)"));
    }
    // The items the report prints for the criteria line.
    std::string itemsFor(const QString& line, const QString& available)
    {
        ReportEngine engine;
        engine.loadTemplate(QStringLiteral(
            "<report pipeline=\"Items\"><data><pipeline name=\"Items\"><sql>SELECT o.\"Number\" AS \"OrderNumber\", "
            "i.\"Number\" AS \"OrderItemNumber\" FROM \"Ord\" o JOIN \"Item\" i ON i.\"Ord\" = o.\"Number\"</sql>"
            "<field name=\"OrderNumber\" type=\"integer\"/><field name=\"OrderItemNumber\" type=\"integer\"/>%1"
            "<order field=\"OrderItemNumber\"/></pipeline></data><detail height=\"5\"><text x=\"0\" y=\"0\" "
            "width=\"9\" height=\"5\" expr=\"[OrderItemNumber]\"/></detail></report>")
                                .arg(available));
        engine.setDatabase(m_db);
        TReportParam params;
        params << line;
        params.CreateSearchCriteria(engine);
        return joined(engine.generate().texts());
    }

    Database m_db;
};

TEST_P(OrderItemRestrictionTest, ItemNumbersAlsoKeepTheQueryToThoseItems)
{
    const QString both = QStringLiteral(
        "<available name=\"Number\" field=\"OrderNumber\"/><available name=\"Number\" field=\"OrderItemNumber\"/>");
    // 5 is greater than or equal: the search passes every item; the query
    // keeps the listed item, not the order that shares its number.
    EXPECT_EQ(itemsFor(QStringLiteral("Items;OrderItemNumber;;5;10;F;"), both), "10");
    EXPECT_EQ(itemsFor(QStringLiteral("Items;OrderItemNumber;;10;10,12;F;"), both), "10\n12");
    // Another field's line, or a query offering one "Number" only, is not restricted.
    EXPECT_EQ(itemsFor(QStringLiteral("Items;OrderNumber;;5;1;F;"), both), "10\n11\n12");
    EXPECT_EQ(itemsFor(QStringLiteral("Items;OrderItemNumber;;5;10;F;"),
                  QStringLiteral("<available name=\"Number\" field=\"OrderItemNumber\"/>")),
        "10\n11\n12");
    // The name is matched as written.
    EXPECT_EQ(itemsFor(QStringLiteral("Items;OrderItemNumber;;5;10;F;"),
                  QStringLiteral("<available name=\"Number\" field=\"OrderNumber\"/>"
                                 "<available name=\"number\" field=\"OrderItemNumber\"/>")),
        "10\n11\n12");
}

CVN_DB_TEST_SUITE(OrderItemRestrictionTest);

} // namespace
