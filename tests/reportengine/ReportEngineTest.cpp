/*
 * These tests load XML report templates into ReportEngine, feed rows from an in-memory pipeline or
 * a database, and compare the texts, page sizes and rectangles of the generated ReportDocument.
 * Small helpers build templates around data and bands, join drawn texts for readable failures, and
 * evaluate constant expressions directly through rpt::parseExpression and rpt::evaluate. Further
 * tests cover template errors raised at load time, nesting, size and integer limits, registered
 * report functions, signature parsing, output selection and the PDF file's mode. The database
 * fixture runs search criteria and report-query criteria against a small Shift table and checks
 * that values are bound as parameters. The function registry is process-wide, so tests that
 * register functions unregister them, and one test expects it to be empty at its end.
 */
#include "reportengine/ReportEngine.h"
#include "format/FormatSettings.h"
#include "reportengine/ReportEngineModel.h"
#include "reportengine/ReportFunctions.h"
#include "support/DbTest.h"
#include "support/FileModes.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace
{

// Texts in drawing order, joined so a failure reads plainly.
std::string joined(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | ")).toStdString();
}

// A template around the given data and bands; page and font stay at their defaults.
QString report(const QString& pipeline, const QString& data, const QString& bands, const QString& page = QString())
{
    // A single multi-argument arg() fills %1 to %4 in one pass, so a "%n" inside the data or bands
    // is not substituted again. The page element goes before the data.
    return QStringLiteral("<report pipeline=\"%1\">%2<data>%3</data>%4</report>").arg(pipeline, page, data, bands);
}

// Its rows come from setMemoryRows rather than a table. Tips is money and Minutes is an integer,
// which decides how sums, divisions and formats come out below.
const QString kPeople
    = QStringLiteral("<pipeline name=\"People\" memory=\"true\">"
                     "<field name=\"Name\"/><field name=\"Team\"/><field name=\"Tips\" type=\"money\"/>"
                     "<field name=\"Minutes\" type=\"integer\"/></pipeline>");

// The rows are already in team order: three Bar, then one Floor. Cy's null Minutes checks that a
// null is neither drawn nor counted.
std::vector<QVariantList> people()
{
    return {
        { "Ann", "Bar", "0.10", 90 },
        { "Bob", "Bar", "0.10", 30 },
        { "Cy", "Bar", "0.10", QVariant() },
        { "Di", "Floor", "2.50", 45 },
    };
}

class ReportLayoutTest : public ::testing::Test
{
protected:
    // Formatting follows en_US, so decimal points, thousands separators and the m/d/yyyy dates in
    // expected texts do not depend on the machine's locale.
    void SetUp() override { initFormatSettings(QLocale(QStringLiteral("en_US"))); }

    // A fresh engine each call. The template is loaded before the People rows are supplied, and a
    // load or generation error leaves run as a ReportError.
    ReportDocument run(const QString& xml)
    {
        ReportEngine engine;
        engine.loadTemplate(xml);
        engine.setMemoryRows(QStringLiteral("People"), people());
        return engine.generate();
    }
};

TEST_F(ReportLayoutTest, GroupsSumsCountsFormatsAndBandOrder)
{
    const QString bands = QStringLiteral(
        "<title height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" expr=\"'Staff ' + Count()\"/></title>"
        "<group field=\"Team\">"
        "<header height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" expr=\"'Team ' + [Team]\"/></header>"
        "<footer height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\""
        " expr=\"[Team] + ' tips ' + Sum([Tips]) + ' of ' + Count([Minutes])\"/></footer></group>"
        "<detail height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" expr=\"[Name]\"/>"
        "<text x=\"50\" y=\"0\" width=\"20\" height=\"5\" expr=\"[Minutes] / 60\" format=\"0.00\"/></detail>"
        "<summary height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" expr=\"Sum([Tips] * 3)\""
        " format=\"$#,##0.00\"/><text x=\"50\" y=\"0\" width=\"20\" height=\"5\">End</text></summary>");
    // Traced: Count() in the title is 4 over all rows. 90/60 shows 1.50, 30/60 shows 0.50 and
    // 45/60 shows 0.75. The summary is (0.30 + 0.30 + 0.30) + 7.50 = 8.40. The title comes first
    // and the summary last, with each group's header and footer around its rows.
    const ReportDocument doc = run(report(QStringLiteral("People"), kPeople, bands));
    ASSERT_EQ(doc.pages.size(), 1u);
    // Three dimes add to exactly 0.30; a null minute is neither shown nor counted.
    EXPECT_EQ(joined(doc.texts()),
        joined(QStringList({ "Staff 4", "Team Bar", "Ann", "1.50", "Bob", "0.50", "Cy", "Bar tips 0.30 of 2",
            "Team Floor", "Di", "0.75", "Floor tips 2.50 of 1", "$8.40", "End" })));
}

TEST_F(ReportLayoutTest, FixedPagesBreakBetweenBandsWithHeaderAndFooterOnEach)
{
    const QString page
        = QStringLiteral("<page width=\"100\" height=\"40\" left=\"5\" right=\"5\" top=\"5\" bottom=\"5\"/>");
    const QString bands = QStringLiteral(
        "<header height=\"6\"><text x=\"0\" y=\"0\" width=\"50\" height=\"6\">Head</text></header>"
        "<detail height=\"8\"><text x=\"0\" y=\"0\" width=\"50\" height=\"8\" expr=\"[Name]\"/></detail>"
        "<footer height=\"4\"><text x=\"0\" y=\"0\" width=\"50\" height=\"4\">Foot</text></footer>");
    const ReportDocument doc = run(report(QStringLiteral("People"), kPeople, bands, page));
    // Body from 11 to 31 mm: two 8 mm rows fit, the third starts a new page.
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pageSizeMm, QSizeF(100, 40));
    EXPECT_EQ(joined(doc.texts()), "Head | Ann | Bob | Foot | Head | Cy | Di | Foot");
    // Draw operations in order: the header, two detail rows and the footer. Every x is shifted by
    // the 5 mm left margin.
    const auto& first = doc.pages[0].ops;
    EXPECT_EQ(first[0].rect, QRectF(5, 5, 50, 6));
    // The first row starts right below the 6 mm header, at 5 + 6 = 11. The second starts 8 mm
    // lower, at 19.
    EXPECT_EQ(first[1].rect, QRectF(5, 11, 50, 8));
    EXPECT_EQ(first[2].rect, QRectF(5, 19, 50, 8));
    EXPECT_EQ(first[3].rect, QRectF(5, 31, 50, 4)) << "the footer sits on the bottom margin";
}

TEST_F(ReportLayoutTest, AutoHeightPageIsOnePageAsLongAsItsContent)
{
    const QString page
        = QStringLiteral("<page width=\"80\" height=\"auto\" left=\"4\" right=\"4\" top=\"3\" bottom=\"7\"/>");
    const QString bands = QStringLiteral(
        "<detail height=\"50\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" expr=\"[Name]\"/></detail>"
        "<footer height=\"4\"><text x=\"0\" y=\"0\" width=\"50\" height=\"4\">Foot</text></footer>");
    const ReportDocument doc = run(report(QStringLiteral("People"), kPeople, bands, page));
    ASSERT_EQ(doc.pages.size(), 1u);
    // The band's declared 50 mm counts, not its 5 mm text: 3 top + 4 rows × 50 + 4 footer + 7
    // bottom = 214 mm tall.
    EXPECT_EQ(doc.pageSizeMm, QSizeF(80, 3 + 4 * 50 + 4 + 7));
    EXPECT_EQ(joined(doc.texts()), "Ann | Bob | Cy | Di | Foot");
}

TEST_F(ReportLayoutTest, NoRowsNoPages)
{
    ReportEngine engine;
    engine.loadTemplate(report(QStringLiteral("People"), kPeople,
        QStringLiteral("<title height=\"5\"><text x=\"0\" y=\"0\" width=\"9\" height=\"5\">T</text></title>")));
    // No rows were supplied, so even the title band, which reads no field, produces no page.
    EXPECT_TRUE(engine.generate().pages.empty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("none.pdf"));
    // print reports false for a document without pages and creates no file at all.
    EXPECT_FALSE(engine.print(ReportOutput::pdfFile(pdf), QStringLiteral("Nothing")));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(ReportTemplateTest, MistakesAreReportedWhenTheTemplateLoads)
{
    const QString detail
        = QStringLiteral("<detail height=\"5\"><text x=\"0\" y=\"0\" width=\"9\" height=\"5\" expr=\"%1\"/></detail>");
    struct Case {
        QString xml;
        const char* fragment;
    };
    // Each case must fail inside loadTemplate with a message containing its fragment. Operator
    // numbers outside the known set are refused, including one too large for any integer. A
    // pipeline with a master needs a link. A second unlinked pipeline has no current row inside
    // P's detail, so D.[Minutes] is refused.
    const Case cases[] = {
        { QStringLiteral("<report"), "not readable XML" },
        { QStringLiteral("<form/>"), "not a report" },
        { report(QStringLiteral("Nobody"), kPeople, QString()), "no data pipeline is named \"Nobody\"" },
        { report(QStringLiteral("People"), kPeople, detail.arg(QStringLiteral("[Nickname]"))), "Unknown field" },
        { report(QStringLiteral("People"), kPeople, detail.arg(QStringLiteral("Shout([Name])"))),
            "Unknown function \"Shout\"" },
        { report(QStringLiteral("People"), kPeople, detail.arg(QStringLiteral("Sum()"))), "Sum takes one argument" },
        { report(QStringLiteral("People"), kPeople, detail.arg(QStringLiteral("'open"))), "Unterminated text" },
        { report(QStringLiteral("People"), kPeople, QStringLiteral("<band height=\"3\"/>")), "unknown element" },
        { report(QStringLiteral("People"), kPeople, QStringLiteral("<detail/>")), "\"height\" is missing" },
        { report(QStringLiteral("People"), kPeople, QStringLiteral("<group field=\"Age\"/>")),
            "\"Age\" is not a declared field" },
        { report(QStringLiteral("P"),
              QStringLiteral("<pipeline name=\"P\" table=\"Staff\"><field name=\"Code\"/>"
                             "<condition field=\"Code\" operator=\"14\" value=\"x\"/></pipeline>"),
              QString()),
            "unknown operator" },
        { report(QStringLiteral("P"),
              QStringLiteral("<pipeline name=\"P\" table=\"Staff\"><field name=\"Code\"/>"
                             "<condition field=\"Code\" operator=\"1e300\" value=\"x\"/></pipeline>"),
              QString()),
            "unknown operator" },
        { report(QStringLiteral("P"),
              QStringLiteral("<pipeline name=\"P\" table=\"Staff\"><field name=\"Code\"/></pipeline>"
                             "<pipeline name=\"D\" table=\"Hours\" master=\"P\"><field name=\"Minutes\"/></pipeline>"),
              QString()),
            "needs at least one link" },
        { report(QStringLiteral("P"),
              QStringLiteral("<pipeline name=\"P\" table=\"Staff\"><field name=\"Code\"/></pipeline>"
                             "<pipeline name=\"D\" table=\"Hours\"><field name=\"Minutes\"/></pipeline>"),
              detail.arg(QStringLiteral("D.[Minutes]"))),
            "has no current row here" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        ReportEngine engine;
        try {
            engine.loadTemplate(c.xml);
            ADD_FAILURE() << "loaded";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.message().toStdString();
        }
        // A failed load leaves no partial template behind.
        EXPECT_FALSE(engine.hasTemplate());
    }
}

// A test function. Its result is written at index 2, right after the two declared parameters.
// shout("Ann", 2) gives "ANN" followed by two "!".
class Shout final : public ReportFunction
{
public:
    QString Category() const override { return QStringLiteral("Test Functions"); }
    QString GetSignature() const override
    {
        return QStringLiteral("function Shout(sText : string; n: integer) : string;");
    }
    bool IsFunction() const override { return true; }
    bool HasParams() const override { return true; }
    void ExecuteFunction(ReportFunctionParams& params) override
    {
        params.setValue(2, params.value(0).toString().toUpper() + QString(int(params.value(1).toLongLong()), u'!'));
    }
};

// Records what a procedure with a string list receives; it gives nothing back.
QStringList g_listSeen;
// A procedure whose third parameter arrives as a string list. It stores that list and appends the
// sum of the first two integers: Collect(1, 90, "Bar") leaves "Bar", "91".
class Collect final : public ReportFunction
{
public:
    QString Category() const override { return QStringLiteral("Test Functions"); }
    QString GetSignature() const override
    {
        return QStringLiteral("procedure Collect(nTicket, nLine : integer; aList: TStringList);");
    }
    bool IsFunction() const override { return false; }
    bool HasParams() const override { return true; }
    void ExecuteFunction(ReportFunctionParams& params) override
    {
        g_listSeen = params.value(2).toStringList();
        g_listSeen << QString::number(params.value(0).toLongLong() + params.value(1).toLongLong());
    }
};

// Lower-case "shout" in the template and upper-case "SHOUT" in unregisterFunction both reach the
// function registered as "Shout", so names match without regard to case. After unregistering,
// generate on the already loaded engine throws, so the function is looked up again when
// generating. A new load fails too. The procedure's text box stays empty, so only "ANN!!" is
// drawn.
TEST_F(ReportLayoutTest, RegisteredFunctionsAreCalledUntilUnregistered)
{
    ReportFunctionRegistry::registerFunction(QStringLiteral("Shout"), [] { return std::make_unique<Shout>(); });
    ReportFunctionRegistry::registerFunction(QStringLiteral("Collect"), [] { return std::make_unique<Collect>(); });
    const QString xml = report(QStringLiteral("People"), kPeople,
        QStringLiteral(
            "<detail height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" expr=\"shout([Name], 2)\"/>"
            "<text x=\"50\" y=\"0\" width=\"9\" height=\"5\" expr=\"Collect(1, [Minutes], [Team])\"/>"
            "</detail>"));
    ReportEngine engine;
    engine.loadTemplate(xml);
    engine.setMemoryRows(QStringLiteral("People"), { { "Ann", "Bar", "1", 90 } });
    EXPECT_EQ(joined(engine.generate().texts()), "ANN!!") << "a procedure shows nothing";
    EXPECT_EQ(g_listSeen, QStringList({ "Bar", "91" }));

    ReportFunctionRegistry::unregisterFunction(QStringLiteral("SHOUT"));
    EXPECT_FALSE(ReportFunctionRegistry::isRegistered(QStringLiteral("Shout")));
    EXPECT_THROW(engine.generate(), ReportError);
    ReportEngine later;
    EXPECT_THROW(later.loadTemplate(xml), ReportError);
    ReportFunctionRegistry::unregisterFunction(QStringLiteral("Collect"));
    EXPECT_TRUE(ReportFunctionRegistry::names().isEmpty());
}

// The message of the ReportError that a call raises; empty when it raises none.
template <typename Call> QString reportErrorOf(Call call)
{
    try {
        call();
    } catch (const ReportError& e) {
        return e.message();
    }
    return {};
}

// Parses and evaluates an expression that reads no fields.
rpt::Value evaluateConstant(const QString& text)
{
    const rpt::Template tpl;
    const std::vector<int> scope;
    const std::unique_ptr<rpt::Expr> expr = rpt::parseExpression(text, tpl, scope);
    rpt::EvalContext context;
    return rpt::evaluate(*expr, context);
}

TEST(ReportLimitsTest, ExpressionsNestUpToTheLimitInEveryWayTheyCan)
{
    struct Shape {
        const char* name;
        std::function<QString(int)> nested;
        rpt::Value valueJustUnder;
    };
    // Every shape is nested one level below the limit to evaluate normally, then at the limit and
    // at 100000 to be refused with the same message.
    const int under = rpt::kMaxExpressionDepth - 1;
    const Shape shapes[] = {
        { "parentheses", [](int n) { return QString(n, u'(') + u'7' + QString(n, u')'); }, qint64(7) },
        { "signs", [](int n) { return QString(n, u'-') + u'7'; }, qint64(under % 2 ? -7 : 7) },
        { "a chain of sums", [](int n) { return u'7' + QStringLiteral("+1").repeated(n); }, qint64(7 + under) },
        { "calls", [](int n) { return QStringLiteral("Sum(").repeated(n) + u'7' + QString(n, u')'); }, qint64(0) },
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(evaluateConstant(shape.nested(under)), shape.valueJustUnder);
        for (const int n : { rpt::kMaxExpressionDepth, 100000 }) {
            const QString message = reportErrorOf([&] { evaluateConstant(shape.nested(n)); });
            EXPECT_TRUE(message.contains(QStringLiteral("nested too deeply")))
                << n << ": " << message.left(80).toStdString();
        }
    }
}

TEST_F(ReportLayoutTest, TemplatesNestUpToTheLimit)
{
    // report > title > text > wrappers: a text's literal is all the text inside it.
    const auto nested = [](int depth) {
        // report, title and text take three levels, so depth - 3 wrappers bring the whole tree to
        // depth. The wrapper tags add no text, so only "Deep" is drawn.
        const int wrappers = depth - 3;
        return report(QStringLiteral("People"), kPeople,
            QStringLiteral(
                "<title height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">%1Deep%2</text></title>")
                .arg(QStringLiteral("<b>").repeated(wrappers), QStringLiteral("</b>").repeated(wrappers)));
    };
    EXPECT_EQ(joined(run(nested(rpt::kMaxTemplateDepth)).texts()), "Deep");
    for (const int depth : { rpt::kMaxTemplateDepth + 1, 80000 }) {
        const QString message = reportErrorOf([&] { run(nested(depth)); });
        EXPECT_TRUE(message.contains(QStringLiteral("nested too deeply"))) << depth << ": " << message.toStdString();
    }
}

TEST_F(ReportLayoutTest, TemplatesUpToTheSizeLimitLoad)
{
    const QString base = report(QStringLiteral("People"), kPeople,
        QStringLiteral("<title height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">Big</text></title>"));
    const QString end = QStringLiteral("</report>");
    const auto padded
        = [&](qsizetype size) { return base.left(base.size() - end.size()) + QString(size - base.size(), u' ') + end; };
    ASSERT_EQ(padded(rpt::kMaxTemplateSize).size(), rpt::kMaxTemplateSize);
    EXPECT_EQ(joined(run(padded(rpt::kMaxTemplateSize)).texts()), "Big");
    // One character past kMaxTemplateSize is refused as too large, before layout.
    const QString message = reportErrorOf([&] { run(padded(rpt::kMaxTemplateSize + 1)); });
    EXPECT_TRUE(message.contains(QStringLiteral("too large"))) << message.toStdString();
}

TEST_F(ReportLayoutTest, ArithmeticPastTheRangeIsAnErrorNotAWrappedValue)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Each step stays inside qint64: max - 1 + 1 returns to max. 0 - max - 1 reaches the minimum,
    // and negating -max gives max back.
    EXPECT_EQ(evaluateConstant(QStringLiteral("9223372036854775807 - 1 + 1")), rpt::Value(kMax));
    EXPECT_EQ(evaluateConstant(QStringLiteral("0 - 9223372036854775807 - 1")), rpt::Value(-kMax - 1));
    EXPECT_EQ(evaluateConstant(QStringLiteral("-(0 - 9223372036854775807)")), rpt::Value(kMax));
    // Each of these needs a value one step outside qint64, including negating the minimum, and
    // must report an error instead of wrapping.
    for (const char* text : { "9223372036854775807 + 1", "0 - 9223372036854775807 - 2", "9223372036854775807 * 2",
             "-(0 - 9223372036854775807 - 1)" }) {
        const QString message = reportErrorOf([&] { evaluateConstant(QString::fromUtf8(text)); });
        EXPECT_TRUE(message.contains(QStringLiteral("out of range"))) << text << ": " << message.toStdString();
    }

    // Amounts: the largest whole number of them is 922337203685477.
    const auto band = [](const char* tag, const char* expr) {
        return report(QStringLiteral("People"), kPeople,
            QStringLiteral("<%1 height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" expr=\"%2\" "
                           "format=\"0.0000\"/></%1>")
                .arg(QLatin1String(tag), QLatin1String(expr)));
    };
    // Sum([Tips]) is 2.80, so 2.80 + 922337203685474 = 922337203685476.80, still below the
    // whole-number limit.
    EXPECT_EQ(joined(run(band("summary", "Sum([Tips]) + 922337203685474")).texts()), "922337203685476.8000");
    // 0.10 × 92233720368547 = 9223372036854.70 for each Bar row, and 2.50 × 92233720368547 =
    // 230584300921367.50 for Di.
    EXPECT_EQ(joined(run(band("detail", "[Tips] * 92233720368547")).texts()),
        "9223372036854.7000 | 9223372036854.7000 | 9223372036854.7000 | 230584300921367.5000");
    // Each result lands just past the largest whole number of money on one side or the other,
    // whether by adding, multiplying, negating or summing.
    const std::pair<const char*, const char*> overflowing[] = {
        { "detail", "[Tips] + 922337203685478" },
        { "detail", "[Tips] * 9223372036854775807" },
        { "detail", "-[Tips] - 922337203685477 - 1" },
        { "summary", "Sum([Tips]) - 922337203685477 - 922337203685477" },
    };
    for (const auto& [tag, expr] : overflowing) {
        const QString message = reportErrorOf([&] { run(band(tag, expr)); });
        EXPECT_TRUE(message.contains(QStringLiteral("out of range"))) << expr << ": " << message.toStdString();
    }
}

TEST(ReportLimitsTest, CriterionValueIndexesPastAnyListFindNothing)
{
    rpt::Template tpl;
    rpt::PipelineDef pipeline;
    pipeline.name = QStringLiteral("P");
    pipeline.fields.push_back({ QStringLiteral("F"), rpt::FieldType::Text });
    tpl.pipelines.push_back(pipeline);
    rpt::Criterion criterion;
    criterion.field = 0;
    criterion.values = { QStringLiteral("first"), QStringLiteral("second") };
    const std::vector<std::vector<rpt::Criterion>> criteria { { criterion } };
    rpt::EvalContext context;
    context.criteria = &criteria;
    // Indexes count from 1: 1 and 2 give the two values, and 3 or any larger index gives a null
    // value, not another entry.
    const std::pair<const char*, rpt::Value> cases[] = {
        { "1", QStringLiteral("first") },
        { "2", QStringLiteral("second") },
        { "3", rpt::Value() },
        // 2^32 would be 0 as an int, and 2^32 + 1 would be 1.
        { "4294967296", rpt::Value() },
        { "4294967297", rpt::Value() },
        { "9223372036854775807", rpt::Value() },
    };
    for (const auto& [index, value] : cases) {
        const auto expr
            = rpt::parseExpression(QStringLiteral("CriterionValue('P', 'F', %1)").arg(QLatin1String(index)), tpl, {});
        EXPECT_EQ(rpt::evaluate(*expr, context), value) << index;
    }
}

TEST_F(ReportLayoutTest, IntegerArgumentsOutOfRangeAreAnError)
{
    ReportFunctionRegistry::registerFunction(QStringLiteral("Collect"), [] { return std::make_unique<Collect>(); });
    // Sets the first integer argument, and returns the sum Collect recorded, which with 0 as the
    // second argument is that argument itself.
    const auto collect = [this](const char* first) {
        run(report(QStringLiteral("People"), kPeople,
            QStringLiteral("<title height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\" "
                           "expr=\"Collect(%1, 0, [Team])\"/></title>")
                .arg(QLatin1String(first))));
        return g_listSeen.value(1);
    };
    EXPECT_EQ(collect("9223372036854775807"), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(collect("0 - 9223372036854775807 - 1"), QStringLiteral("-9223372036854775808"));
    // Fractions are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    EXPECT_EQ(collect("2.9"), QStringLiteral("2"));
    EXPECT_EQ(collect("0 - 2.9"), QStringLiteral("-2"));
    // In double arithmetic each product is at least 2^63 in size, one past the largest qint64 or
    // beyond, so the integer conversion must fail instead of saturating or wrapping.
    for (const char* first :
        { "9223372036854775807 * 1.0", "(0 - 9223372036854775807) * 2.0", "1.5 * 9223372036854775807" }) {
        const QString message = reportErrorOf([&] { collect(first); });
        EXPECT_TRUE(message.contains(QStringLiteral("out of range"))) << first << ": " << message.toStdString();
    }
    ReportFunctionRegistry::unregisterFunction(QStringLiteral("Collect"));
}

TEST(ReportFunctionSignatureTest, ParametersComeFromTheDeclaration)
{
    ReportFunctionSignature sig;
    // Names listed before a shared type each take that type, so nTicket and nLineOrder are both
    // integer.
    ASSERT_TRUE(parseReportFunctionSignature(
        QStringLiteral("procedure GetProductionList(nTicket, nLineOrder : integer; aStringList: TStringList);"), sig));
    EXPECT_EQ(sig.name, QStringLiteral("GetProductionList"));
    EXPECT_FALSE(sig.isFunction);
    ASSERT_EQ(sig.params.size(), 3u);
    EXPECT_EQ(sig.params[1].name, QStringLiteral("nLineOrder"));
    EXPECT_EQ(sig.params[1].type, QStringLiteral("integer"));
    EXPECT_EQ(sig.params[2].type, QStringLiteral("TStringList"));

    ASSERT_TRUE(parseReportFunctionSignature(
        QStringLiteral("function GetReportPassValue(sFieldName : string) : string;"), sig));
    EXPECT_TRUE(sig.isFunction);
    EXPECT_EQ(sig.resultType, QStringLiteral("string"));
    ASSERT_EQ(sig.params.size(), 1u);

    // A function must declare a result type, and each parameter must declare its own type.
    EXPECT_FALSE(parseReportFunctionSignature(QStringLiteral("function NoResult(a : string);"), sig));
    EXPECT_FALSE(parseReportFunctionSignature(QStringLiteral("procedure P(a) ;"), sig));
}

TEST(ReportOutputTest, UnknownOrEmptyQueueFailsAndNothingIsWritten)
{
    EXPECT_EQ(ReportOutput::fromPrinterName(QStringLiteral("Receipt")).kind(), ReportOutput::Kind::Printer);
    // A name that looks like a file path selects PDF output; any other name is a printer queue.
    EXPECT_EQ(ReportOutput::fromPrinterName(QStringLiteral("/tmp/r.pdf")).kind(), ReportOutput::Kind::PdfFile);

    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // Working from an empty temporary directory, a failed print that wrote a file under a relative
    // name would leave it where the final check finds it.
    QDir::setCurrent(dir.path());
    ReportDocument doc;
    doc.pageSizeMm = QSizeF(80, 50);
    doc.pages.resize(1);
    for (const QString& name : { QStringLiteral("NoSuchQueue-cvn"), QString() })
        EXPECT_THROW(printReportDocument(doc, ReportOutput::printer(name), QStringLiteral("Test")), ReportError);
    // The directory is restored before the check, and the check requires that neither failed print
    // left a file.
    QDir::setCurrent(before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The engine's SQL on both engines: every operator, values bound, fields checked.
class ReportCriteriaTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The fixture may be skipped on an engine that is not available. Setup stops early then,
        // and the tests do no work.
        if (IsSkipped() || HasFatalFailure())
            return;
        initFormatSettings(QLocale(QStringLiteral("en_US")));
        m_db = openDatabase(QStringLiteral("report-criteria"));
        const SqlDialect& e = m_db.dialect();
        m_db.execute(
            QStringLiteral("CREATE TABLE \"Shift\" (\"Name\" %1, \"N\" %2, \"Day\" %3, \"At\" %4, \"Tips\" %5)")
                .arg(e.columnType(DbFieldKind::Text, 20), e.columnType(DbFieldKind::Integer),
                    e.columnType(DbFieldKind::Date), e.columnType(DbFieldKind::DateTime),
                    e.columnType(DbFieldKind::Money)));
        struct Row {
            const char* name;
            QVariant n;
            QDate day;
            QTime at;
            const char* tips;
        };
        // Each row's Day and At share a date, with At adding the time. bob's time is the last
        // millisecond of its day and Ann's is midnight. The last row has an empty name and a null
        // N, which Blank and NotBlank tell apart.
        const Row rows[] = {
            { "Ann", 1, QDate(2025, 3, 1), QTime(0, 0), "1.5" },
            { "bob", 2, QDate(2025, 3, 14), QTime(23, 59, 59, 999), "0" },
            { "Cy", 3, QDate(2025, 3, 15), QTime(9, 0), "12.25" },
            { "", QVariant(), QDate(2025, 2, 28), QTime(12, 0), "3" },
        };
        for (const Row& r : rows) {
            DbQuery insert(m_db, QStringLiteral("INSERT INTO \"Shift\" VALUES (?, ?, ?, ?, ?)"));
            // Binds in column order; db::naive joins the date and time into At.
            insert.bind(r.name).bind(r.n).bind(r.day).bind(db::naive(r.day, r.at));
            Money tips;
            Money::tryParse(QString::fromUtf8(r.tips), tips);
            insert.bind(tips).exec();
        }
    }
    // Each call reloads the template into the same m_engine. The final check at the end of the
    // next test expects every row, so a reload drops criteria added before it.
    ReportEngine& engineWithTemplate()
    {
        m_engine.loadTemplate(report(QStringLiteral("Shift"),
            QStringLiteral("<pipeline name=\"Shift\" table=\"Shift\"><field name=\"Name\"/>"
                           "<field name=\"N\" type=\"integer\"/><field name=\"Day\" type=\"date\"/>"
                           "<field name=\"At\" type=\"datetime\"/><field name=\"Tips\" type=\"money\"/>"
                           "<order field=\"N\"/></pipeline>"),
            QStringLiteral("<detail height=\"5\"><text x=\"0\" y=\"0\" width=\"9\" height=\"5\""
                           " expr=\"'[' + [Name] + ']'\"/></detail>")));
        m_engine.setDatabase(m_db);
        return m_engine;
    }

    Database m_db;
    ReportEngine m_engine;
};

TEST_P(ReportCriteriaTest, EveryOperatorSelectsItsRows)
{
    struct Case {
        const char* field;
        SearchOperator op;
        const char* values;
        QStringList names;
        bool wholeDay = false;
    };
    // The row with the null N comes first on each engine, under the N ordering.
    const QStringList all { "[]", "[Ann]", "[bob]", "[Cy]" };
    // Traced: "B%" finds "bob", so Like ignores case. InList trims the space in "1, 3". Blank on
    // Name finds the empty string and on N the null. A date alone on the datetime At matches Ann's
    // midnight. 4 PM exactly matches nothing unless wholeDay widens it to all of 3/14. A time
    // given for the date field Day is ignored. Values with quotes match nothing, since they are
    // compared as whole values.
    const Case cases[] = {
        { "Name", SearchOperator::Equal, "Cy", { "[Cy]" } },
        { "N", SearchOperator::NotEqual, "2", { "[Ann]", "[Cy]" } },
        { "Tips", SearchOperator::LessThan, "1.50", { "[bob]" } },
        { "Tips", SearchOperator::LessThanOrEqualTo, "1.5", { "[Ann]", "[bob]" } },
        { "Day", SearchOperator::GreaterThan, "3/14/2025", { "[Cy]" } },
        { "Day", SearchOperator::GreaterThanOrEqualTo, "3/14/2025", { "[bob]", "[Cy]" } },
        { "Name", SearchOperator::Like, "B%", { "[bob]" } },
        { "Name", SearchOperator::NotLike, "%y", { "[]", "[Ann]", "[bob]" } },
        { "Day", SearchOperator::Between, "3/1/2025,3/14/2025", { "[Ann]", "[bob]" } },
        { "Day", SearchOperator::NotBetween, "3/1/2025,3/14/2025", { "[]", "[Cy]" } },
        { "N", SearchOperator::InList, "1, 3", { "[Ann]", "[Cy]" } },
        { "Name", SearchOperator::NotInList, "Ann,bob", { "[]", "[Cy]" } },
        { "Name", SearchOperator::Blank, "", { "[]" } },
        { "N", SearchOperator::Blank, "", { "[]" } },
        { "Name", SearchOperator::NotBlank, "", { "[Ann]", "[bob]", "[Cy]" } },
        { "At", SearchOperator::Equal, "3/1/2025", { "[Ann]" } },
        { "At", SearchOperator::Equal, "3/14/2025 4:00:00 PM", {} },
        { "At", SearchOperator::Equal, "3/14/2025 4:00:00 PM", { "[bob]" }, true },
        { "At", SearchOperator::NotEqual, "3/14/2025", { "[]", "[Ann]", "[Cy]" }, true },
        { "Day", SearchOperator::Equal, "3/14/2025 4:00:00 PM", { "[bob]" }, true },
        { "Day", SearchOperator::Equal, "3/15/2025 9:00:00 AM", { "[Cy]" } },
        { "Name", SearchOperator::Equal, "Cy' OR '1'='1", {} },
        { "Name", SearchOperator::InList, "x') OR ('1'='1", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(int(c.op)) + " " + c.values);
        ReportEngine& engine = engineWithTemplate();
        SearchCriterion criterion;
        criterion.field = QString::fromUtf8(c.field);
        criterion.op = c.op;
        criterion.values = QString::fromUtf8(c.values);
        criterion.wholeDay = c.wholeDay;
        engine.addSearchCriterion(criterion);
        EXPECT_EQ(joined(engine.generate().texts()), joined(c.names));
    }
    ReportEngine& engine = engineWithTemplate();
    // No criteria survive the reload, so every row is drawn again.
    EXPECT_EQ(joined(engine.generate().texts()), joined(all));
}

TEST_P(ReportCriteriaTest, ValuesNeverReachTheSqlText)
{
    ReportEngine& engine = engineWithTemplate();
    const QString hostile = QStringLiteral("Ann'; DELETE FROM \"Shift\"; --");
    SearchCriterion criterion;
    criterion.field = QStringLiteral("Name");
    criterion.values = hostile;
    // The hostile name and the date range are both applied to the same report, so together they
    // match no row.
    engine.addSearchCriterion(criterion);
    criterion.field = QStringLiteral("Day");
    criterion.op = SearchOperator::Between;
    criterion.values = QStringLiteral("3/1/2025,3/14/2025");
    engine.addSearchCriterion(criterion);
    EXPECT_TRUE(engine.generate().texts().isEmpty());
    DbQuery count(m_db, QStringLiteral("SELECT COUNT(*) FROM \"Shift\""));
    ASSERT_TRUE(count.exec().next());
    // The table still holds its four rows, so the value was never run as a statement.
    EXPECT_EQ(count.integer(0), 4);

    const std::unique_ptr<rpt::Template> tpl = rpt::parseTemplate(report(QStringLiteral("S"),
        QStringLiteral("<pipeline name=\"S\" table=\"Shift\"><field name=\"Name\"/><field name=\"Day\" type=\"date\"/>"
                       "</pipeline>"),
        QString()));
    const std::vector<rpt::Criterion> criteria {
        rpt::makeCriterion(tpl->pipelines[0], 0, SearchOperator::Equal, hostile, rpt::DayMatch::Exact),
        rpt::makeCriterion(
            tpl->pipelines[0], 1, SearchOperator::Between, QStringLiteral("3/1/2025,3/14/2025"), rpt::DayMatch::Exact),
    };
    // Between takes two placeholders, so two criteria yield three bound values. The third is the
    // upper date, parsed from 3/14/2025.
    const rpt::SelectStatement st = rpt::selectStatement(tpl->pipelines[0], criteria, nullptr);
    EXPECT_EQ(st.sql,
        QStringLiteral("SELECT \"q\".\"Name\", \"q\".\"Day\" FROM \"Shift\" AS \"q\" "
                       "WHERE \"q\".\"Name\" = ? AND \"q\".\"Day\" BETWEEN ? AND ?"));
    ASSERT_EQ(st.values.size(), 3u);
    EXPECT_EQ(std::get<QString>(st.values[0]), hostile);
    EXPECT_EQ(std::get<QDate>(st.values[2]), QDate(2025, 3, 14));
}

TEST_P(ReportCriteriaTest, UndeclaredNamesAndUnreadableValuesAreErrors)
{
    struct Case {
        const char* pipeline;
        const char* field;
        SearchOperator op;
        const char* values;
        const char* fragment;
    };
    const Case cases[] = {
        { "Shifts", "Name", SearchOperator::Equal, "Ann", "no data pipeline \"Shifts\"" },
        { "", "Staff Code", SearchOperator::Equal, "100", "has no field \"Staff Code\"" },
        { "", "N", SearchOperator::Equal, "2x", "\"2x\" is not a whole number" },
        { "", "Day", SearchOperator::Equal, "14/3/2025", "is not a date" },
        { "", "Day", SearchOperator::Between, "3/1/2025", "not two values" },
        { "", "Tips", SearchOperator::Like, "1%", "\"Like\" compares text" },
        { "", "N", SearchOperator(14), "today", "Unknown search operator 14" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        ReportEngine& engine = engineWithTemplate();
        SearchCriterion criterion;
        criterion.pipeline = QString::fromUtf8(c.pipeline);
        criterion.field = QString::fromUtf8(c.field);
        criterion.op = c.op;
        criterion.values = QString::fromUtf8(c.values);
        try {
            engine.addSearchCriterion(criterion);
            ADD_FAILURE() << "accepted";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.message().toStdString();
        }
        // A rejected criterion is never added, so the engine's list stays empty after each
        // failure.
        EXPECT_TRUE(engine.searchCriteria().empty());
    }
}

TEST_P(ReportCriteriaTest, DeclaredFieldMissingFromTheDataIsNamed)
{
    m_engine.loadTemplate(report(QStringLiteral("Shift"),
        QStringLiteral("<pipeline name=\"Shift\" table=\"Shift\"><field name=\"Name\"/><field name=\"Nickname\"/>"
                       "</pipeline>"),
        QString()));
    m_engine.setDatabase(m_db);
    try {
        // The column is missing only in the data, so the error comes from generation, and its
        // field() names the declared field.
        m_engine.generate();
        FAIL() << "generated";
    } catch (const ReportFieldMissingError& e) {
        EXPECT_EQ(e.field(), QStringLiteral("Nickname"));
    }
}

// A report's rows are read within the statement's limit: one too large for
// it is stopped with a report error, on either engine (PostgreSQL reads them
// all in the statement, SQLite one at a time afterwards).
TEST_P(ReportCriteriaTest, RowsNotReadWithinTheLimitStopTheReport)
{
    // The recursive query adds rows with N from 10 to 300000, far more than can be read in 50 ms.
    m_db.execute(QStringLiteral("INSERT INTO \"Shift\" (\"Name\", \"N\") WITH RECURSIVE c(x) AS (SELECT 10 UNION "
                                "ALL SELECT x + 1 FROM c WHERE x < 300000) SELECT 'n', x FROM c"));
    DbServer impatient = server();
    impatient.statementTimeoutMs = 50;
    const QString name = QStringLiteral("report-impatient");
    m_engine.loadTemplate(report(QStringLiteral("Shift"),
        QStringLiteral("<pipeline name=\"Shift\" table=\"Shift\"><field name=\"Name\"/>"
                       "<field name=\"N\" type=\"integer\"/></pipeline>"),
        QString()));
    // The report reads through a second connection with the short statement limit. The fixture's
    // own m_db keeps no limit, and the named connection is closed at the end.
    m_engine.setDatabase(Database::open(impatient, remoteName(QStringLiteral("data")), name));
    try {
        m_engine.generate();
        ADD_FAILURE() << "generated";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Shift\" could not be read within"))) << e.what();
        // The message names the pipeline's table and the limit in milliseconds.
        EXPECT_TRUE(e.message().contains(QStringLiteral("50 ms"))) << e.what();
    }
    Database::close(name);
}

// The report's query takes criteria of its own on the fields it offers,
// which may share a name; ORs split them into alternatives.
TEST_P(ReportCriteriaTest, QueryCriteriaGoOnOfferedFieldsAndOrsSplitThem)
{
    m_engine.loadTemplate(report(QStringLiteral("S"),
        QStringLiteral("<pipeline name=\"S\"><sql>SELECT \"Name\", \"N\", \"N\" * 10 AS \"Ten\" FROM \"Shift\"</sql>"
                       "<field name=\"Name\"/><field name=\"N\" type=\"integer\"/>"
                       "<field name=\"Ten\" type=\"integer\"/><available name=\"Number\" field=\"N\"/>"
                       "<available name=\"Number\" field=\"Ten\"/><order field=\"N\"/></pipeline>"),
        QStringLiteral("<detail height=\"5\"><text x=\"0\" y=\"0\" width=\"9\" height=\"5\""
                       " expr=\"'[' + [Name] + ']'\"/></detail>")));
    m_engine.setDatabase(m_db);
    ASSERT_TRUE(m_engine.hasReportQuery());
    // Both offered fields are called Number, so criteria pick one by its index in this list. Index
    // 1 is Ten.
    EXPECT_EQ(m_engine.availableCriteriaFields(), QStringList({ "Number", "Number" }));

    // Ten in (10, 20) is N in (1, 2), so Ann and bob.
    m_engine.selectQueryCriterion(1, SearchOperator::InList, QStringLiteral("10,20"));
    EXPECT_EQ(joined(m_engine.generate().texts()), "[Ann] | [bob]") << "the second Number is the tenfold one";
    m_engine.insertQueryOr(0);
    EXPECT_EQ(joined(m_engine.generate().texts()), "[Ann] | [bob]") << "an OR before everything joins nothing";
    // Criteria are joined with AND until an OR, so N = 2 together with Ten in (10, 20) leaves only
    // bob.
    m_engine.selectQueryCriterion(0, SearchOperator::Equal, QStringLiteral("2"));
    EXPECT_EQ(joined(m_engine.generate().texts()), "[bob]");
    m_engine.insertQueryOr(3);
    m_engine.selectQueryCriterion(0, SearchOperator::Equal, QStringLiteral("3"));
    // The OR inserted after them starts a second alternative, N = 3, which adds Cy to bob.
    EXPECT_EQ(joined(m_engine.generate().texts()), "[bob] | [Cy]");
    // Only two fields are offered, so index 2 is refused.
    EXPECT_THROW(m_engine.selectQueryCriterion(2, SearchOperator::Equal, QStringLiteral("1")), ReportError);

    // A table pipeline is no query of the report's own.
    ReportEngine& tableReport = engineWithTemplate();
    EXPECT_FALSE(tableReport.hasReportQuery());
    EXPECT_TRUE(tableReport.availableCriteriaFields().isEmpty());
    EXPECT_THROW(tableReport.insertQueryOr(0), ReportError);
}

CVN_DB_TEST_SUITE(ReportCriteriaTest);

} // namespace

namespace
{

// A receipt names staff and their pay: the PDF is its owner's alone.
TEST(ReportOutputTest, APdfFileIsItsOwnersAlone)
{
    const LooseUmask umask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("time-receipt.pdf"));
    ReportDocument doc;
    doc.pageSizeMm = QSizeF(80, 50);
    doc.pages.resize(1);
    printReportDocument(doc, ReportOutput::fromPrinterName(path), QStringLiteral("Receipt"));
    // Only the owner may read or write the new file.
    EXPECT_EQ(modeOf(path), 0600);
    // One that an earlier version left readable is printed over and restricted.
    setMode(path, 0644);
    printReportDocument(doc, ReportOutput::fromPrinterName(path), QStringLiteral("Receipt"));
    EXPECT_EQ(modeOf(path), 0600);
    // The second print replaced the file with a real PDF, not an empty one.
    EXPECT_GT(QFileInfo(path).size(), 0);
}

} // namespace
