#pragma once

#include "db/Database.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

// Our report engine: a template in XML, data from the data database with the
// search criteria as bound parameters, output drawn with QPainter on a print
// queue or into a PDF file.
//
// Template format (lengths in millimetres, font sizes in points):
//
//   <report pipeline="Staff">                      the report's own data pipeline
//     <page width="80" height="auto" left="4" right="4" top="4" bottom="8"/>
//                                                  or size="Letter" | "A4" | "Legal";
//                                                  height="auto": one page as long as its content
//                                                  (a receipt roll); default Letter, 6.35 margins
//     <font family="Arial" size="9"/>              default font (Arial prints as Liberation Sans)
//     <data>
//       <pipeline name="Staff" table="Staff">      rows of a table, or <sql>SELECT ...</sql>
//         <field name="Code"/>                     every field the report may use or search on,
//         <field name="Business Day" type="date"/> type text (default), integer, float, money,
//                                                  date, datetime or boolean
//         <order field="Last Name" descending="false"/>
//         <condition field="Type" operator="0" value="T"/>   a fixed criterion of the template
//       </pipeline>
//       <pipeline name="Hours" table="Hours" master="Staff">
//         <link field="Staff Code" master="Code"/> detail rows of the current master row
//       </pipeline>
//       <pipeline name="Items"><sql>SELECT ...</sql> an SQL pipeline; the query's own fields that
//         <available name="Number" field="Item"/>   its criteria can go on, in order (default: its fields)
//       </pipeline>
//       <pipeline name="Labels" memory="true">     rows handed over by the program
//     </data>
//     <header height="8">...</header>             page header, top of every page
//     <title height="10">...</title>              once, before the first row
//     <group field="Business Day">                a break on a field of the section's pipeline
//       <header height="5">...</header> <footer height="5">...</footer>
//     </group>
//     <detail height="6">                         once per row
//       ...items...
//       <subreport pipeline="Hours"> title, group, detail, summary bands </subreport>
//     </detail>
//     <summary height="10">...</summary>          once, after the last row
//     <footer height="6">...</footer>             page footer, bottom of every page
//   </report>
//
// Items inside a band, positioned from the band's top-left corner:
//   <text x="0" y="0" width="30" height="5" align="left|center|right"
//         family="Arial" size="9" bold="true" italic="false" format="0.00"
//         expr="...">literal text when there is no expr</text>
//   <line x1="0" y1="1" x2="72" y2="1" thickness="0.3"/>
//
// Expressions: 'text' ('' for a quote), numbers, fields as [Field Name],
// Pipeline.[Field Name] or Name, + - * / and parentheses (+ joins texts),
// Sum(expr), Count(), Count(expr), CriterionValue('Pipeline', 'Field', n) (the
// n-th value of the search criterion on that field), and the functions of the
// ReportFunctionRegistry. Sums and counts run over the rows of the band's
// section: a group's rows in its header and footer, all rows in the title and
// summary. A format applies formatFloat to numbers and formatDateTime to dates;
// without one, dates show in the short date format and amounts as "#,##0.00".

class QPainter;

class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The data in hand lacks a field that the template declares.
class ReportFieldMissingError : public ReportError
{
public:
    ReportFieldMissingError(const QString& pipeline, const QString& field);
    QString field() const { return m_field; }

private:
    QString m_field;
};

// The operators of search criteria; the numbers are those stored in criteria lines.
enum class SearchOperator {
    Equal = 0,
    NotEqual = 1,
    LessThan = 2,
    LessThanOrEqualTo = 3,
    GreaterThan = 4,
    GreaterThanOrEqualTo = 5,
    Like = 6,
    NotLike = 7,
    Between = 8,
    NotBetween = 9,
    InList = 10,
    NotInList = 11,
    Blank = 12,
    NotBlank = 13,
};
inline constexpr int kSearchOperatorCount = 14;

struct SearchCriterion {
    QString pipeline; // empty: the report's own pipeline
    QString field;
    QString alias;
    SearchOperator op = SearchOperator::Equal;
    // One value; two joined by "," for the between operators; a list joined
    // by "," for the list operators; none for blank and not blank. Dates and
    // date-times written as the database writes them (yyyy-MM-dd,
    // yyyy-MM-dd HH:mm:ss.zzz) read the same in every region; those and
    // numbers in any other form are read in the process's formats.
    QString values;
    bool mandatory = false;
    // Compares only the day: a date field to the value's date, a date-time
    // field over the whole of that day.
    bool wholeDay = false;
};

// Where a report goes: a print queue, or a PDF file that the caller names.
class ReportOutput
{
public:
    enum class Kind { Printer, PdfFile };
    static ReportOutput printer(const QString& queue) { return ReportOutput(Kind::Printer, queue); }
    static ReportOutput pdfFile(const QString& path) { return ReportOutput(Kind::PdfFile, path); }
    // A name holding "/" is a PDF file's path (a print queue's name never
    // holds one); any other name is a print queue.
    static ReportOutput fromPrinterName(const QString& name);

    Kind kind() const { return m_kind; }
    QString target() const { return m_target; }

private:
    ReportOutput(Kind kind, const QString& target) : m_kind(kind), m_target(target) { }
    Kind m_kind;
    QString m_target;
};

struct ReportFont {
    QString family;
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
};

// One thing drawn on a page, in millimetres from the page's top-left corner.
struct ReportDrawOp {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    QRectF rect; // a text's box; a line from topLeft to bottomRight
    QString text;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    double thickness = 0;
};

struct ReportPage {
    std::vector<ReportDrawOp> ops;
};

struct ReportDocument {
    QSizeF pageSizeMm;
    std::vector<ReportPage> pages;
    // The texts of every page, in drawing order.
    QStringList texts() const;
};

class ReportEngine
{
public:
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    // Back to an empty template with no criteria and no rows.
    void reset();
    // Reads and checks a template; throws ReportError naming what is wrong.
    void loadTemplate(const QString& xml);
    bool hasTemplate() const;
    QString mainPipeline() const;
    QStringList pipelineNames() const;
    // The declared fields of a pipeline, or an empty list.
    QStringList fieldNames(const QString& pipeline) const;

    // Where table and SQL pipelines read their rows.
    void setDatabase(const Database& database);
    // The rows of an in-memory pipeline, values in the order of its fields.
    void setMemoryRows(const QString& pipeline, const std::vector<QVariantList>& rows);

    // Adds a criterion to the pipeline's query. A pipeline or field the
    // template does not declare, a value that does not read as the field's
    // type, or the wrong number of values throws ReportError: a criterion is
    // never dropped. Criteria on one pipeline all hold together.
    void addSearchCriterion(const SearchCriterion& criterion);
    const std::vector<SearchCriterion>& searchCriteria() const;

    // The report's query: the SQL text that feeds the report's own pipeline.
    // It offers the fields its <available> elements name, in order (names
    // may repeat, one per joined table), or else its declared fields.
    bool hasReportQuery() const;
    QStringList availableCriteriaFields() const;
    // Adds a criterion of the query itself on that entry of the available
    // fields; throws ReportError for an entry it does not offer.
    void selectQueryCriterion(int index, SearchOperator op, const QString& values);
    // Puts an OR between the query's criteria before position and those
    // after; an OR with no criteria on one side joins nothing.
    void insertQueryOr(int position);

    // Reads the data and lays out the pages; no pages when the report's own
    // pipeline has no rows.
    ReportDocument generate();
    // Checks the output, then generates and draws. False when there was
    // nothing to print: then no job is started and no file is written. An
    // unknown print queue throws ReportError; it never falls back to a file.
    bool print(const ReportOutput& output, const QString& documentName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Draws laid-out pages on the output. Throws ReportError for an unknown print
// queue or an output that cannot be opened.
void printReportDocument(const ReportDocument& document, const ReportOutput& output, const QString& documentName);
// Draws one page with its millimetres scaled to pixelsPerMm of the painter's device.
void drawReportPage(QPainter& painter, const ReportPage& page, double pixelsPerMm);
// Throws ReportError unless the output can be printed to.
void checkReportOutput(const ReportOutput& output);
