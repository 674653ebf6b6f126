#pragma once

// The report engine's inner model: the parsed template, values, expressions
// and the data of one run. Only the engine's own files include it.

#include "reportengine/ReportEngine.h"

#include "format/Money.h"

#include <QDate>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace rpt
{

// Bounds on what a template may hold, far above any real receipt: deeper
// nesting would exhaust the stack, and texts this large only come from damage.
inline constexpr qsizetype kMaxTemplateSize = 1024 * 1024; // characters
inline constexpr int kMaxTemplateDepth = 64; // elements inside one another, the root included
inline constexpr int kMaxExpressionDepth = 256; // parentheses, signs, operators and calls

enum class FieldType { Text, Integer, Float, Money, Date, DateTime, Boolean };

// One value of a field or an expression; monostate is a null.
using Value = std::variant<std::monostate, qint64, double, Money, QString, QDate, QDateTime, bool>;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

inline bool isNull(const Value& v)
{
    return std::holds_alternative<std::monostate>(v);
}

// Reads what the database driver returned as the declared type.
Value valueFromVariant(const QVariant& v, FieldType type);
// The value as a QVariant (Money as its double).
QVariant valueToVariant(const Value& v);
// The text shown for a value: with a format for numbers and dates, or the default form.
QString displayText(const Value& v, const QString& format);

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
};

// A criterion checked against its field and with its values read.
struct Criterion {
    int field = -1;
    SearchOperator op = SearchOperator::Equal;
    std::vector<Value> values;
    bool wholeDay = false;
};

struct PipelineDef {
    enum class Source { Table, Sql, Memory };
    QString name;
    Source source = Source::Table;
    QString table;
    QString sql;
    std::vector<FieldDef> fields;
    int master = -1;
    std::vector<std::pair<int, int>> links; // (own field, master's field)
    std::vector<std::pair<int, bool>> order; // (field, descending)
    std::vector<Criterion> conditions;
    // An SQL pipeline's query: the fields a criterion of the query itself can
    // go on, as the query names them (names may repeat, one per joined
    // table), each with the pipeline field that reads it.
    std::vector<std::pair<QString, int>> available;

    // Names are found regardless of case; -1 when absent.
    int fieldIndex(const QString& fieldName) const;
};

// Whether a date-time criterion matches its moment or the whole day around it.
enum class DayMatch { Exact, WholeDay };

// A criterion of a report's query, or (nullopt) an OR between the criteria
// before it and those after.
using QueryItem = std::optional<Criterion>;

// Reads a criterion's value text as the field's type; throws ReportError.
Criterion makeCriterion(
    const PipelineDef& pipeline, int field, SearchOperator op, const QString& values, DayMatch dayMatch);

struct Expr {
    enum class Kind { Constant, Field, Negate, Add, Subtract, Multiply, Divide, Sum, Count, CriterionValue, Call };
    Kind kind = Kind::Constant;
    Value constant;
    int pipeline = -1;
    int field = -1;
    int index = 0; // CriterionValue: which value, from 1
    QString function;
    std::vector<QString> paramTypes; // Call: declared types of the arguments
    bool isFunction = false;
    std::vector<std::unique_ptr<Expr>> args;
    int depth = 1; // nodes on the longest path down from here; evaluation recurses this deep
};

struct Item {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    QRectF rect; // mm; a line from topLeft to bottomRight
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    double thickness = 0.2;
    QString literal;
    std::unique_ptr<Expr> expr;
    QString format;
};

struct Section;

struct Band {
    bool present = false;
    double height = 0;
    std::vector<Item> items;
    std::unique_ptr<Section> subreport;
};

struct Group {
    int field = -1;
    Band header;
    Band footer;
};

struct Section {
    int pipeline = -1;
    Band title;
    Band detail;
    Band summary;
    std::vector<Group> groups;
};

struct PageDef {
    double width = 215.9;
    double height = 279.4; // 0: as long as the content
    double left = 6.35;
    double right = 6.35;
    double top = 6.35;
    double bottom = 6.35;
};

struct Template {
    PageDef page;
    ReportFont font;
    std::vector<PipelineDef> pipelines;
    Section main;
    Band pageHeader;
    Band pageFooter;

    int pipelineIndex(const QString& name) const;
};

std::unique_ptr<Template> parseTemplate(const QString& xml);

// Parses an expression; fields are looked for in the pipelines of scope, the
// innermost first. Throws ReportError.
std::unique_ptr<Expr> parseExpression(const QString& text, const Template& tpl, const std::vector<int>& scope);

// What an expression sees while a band is evaluated.
struct EvalContext {
    const Template* tpl = nullptr;
    std::vector<const Row*> current; // per pipeline
    const std::vector<std::vector<Criterion>>* criteria = nullptr; // per pipeline
    int scopePipeline = -1;
    const Rows* scopeRows = nullptr;
    size_t scopeFrom = 0;
    size_t scopeTo = 0;
};

Value evaluate(const Expr& expr, EvalContext& context);

// The rows of one pipeline: its conditions and criteria, and the link to the
// master's current row. Throws ReportError or DbError.
Rows fetchRows(const Database& db, const PipelineDef& pipeline, const std::vector<Criterion>& criteria,
    const Row* masterRow, const std::vector<QueryItem>& query = {});
// The statement fetchRows runs and the values it binds, for tests and diagnosis.
struct SelectStatement {
    QString sql;
    std::vector<Value> values;
};
SelectStatement selectStatement(const PipelineDef& pipeline, const std::vector<Criterion>& criteria,
    const Row* masterRow, const std::vector<QueryItem>& query = {});

// Gives the rows of a pipeline for the master's current row (null for the
// report's own pipeline and for a subreport without a master).
using RowSource = std::function<Rows(int pipeline, const Row* masterRow)>;

// Runs the sections over their rows and places the bands on pages.
ReportDocument layoutReport(
    const Template& tpl, const std::vector<std::vector<Criterion>>& criteria, const RowSource& source);

} // namespace rpt
