/*
 * Turns report criteria into SQL and reads the matching rows. makeCriterion parses a user's
 * criterion text into typed Values with readValue. selectStatement then joins the pipeline's fixed
 * conditions, the caller's criteria, a query's OR-separated criteria and any master-detail links
 * into one parameterised SELECT. It keeps the placeholders and their values in the same order.
 * fetchRows binds those values in order, runs the statement and converts column i of each row by
 * the type of field i. It reports a statement timeout, or a field the source lacks, as its own
 * report error.
 */
#include "reportengine/ReportEngineModel.h"

#include "db/DbTypes.h"
#include "format/DateTimeParse.h"
#include "format/FormatSettings.h"
#include "format/NumberText.h"

#include <QSqlRecord>

namespace rpt
{
namespace
{

// Gives the wording for a field type that error messages use. A value outside the listed cases
// yields an empty string.
QString typeName(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QStringLiteral("text");
    case FieldType::Integer:
        return QStringLiteral("whole number");
    case FieldType::Float:
        return QStringLiteral("number");
    case FieldType::Money:
        return QStringLiteral("amount");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::DateTime:
        return QStringLiteral("date and time");
    case FieldType::Boolean:
        return QStringLiteral("true or false value");
    }
    return {};
}

// A date or date-time as the database writes it (yyyy-MM-dd, yyyy-MM-dd
// HH:mm:ss.zzz), which reads the same in every region: the program hands its
// own values over so. Anything else is read in the process's formats.
bool readStoredForm(const QString& text, QDateTime& value)
{
    // Only two stored shapes are tried: exactly ten characters for a date, or sixteen or more with
    // a space at index 10 between the date and the time. Any other length fails here and goes on
    // to the region formats.
    if (text.size() != 10 && (text.size() < 16 || text[10] != u' '))
        return false;
    value = db::readDateTime(text);
    return value.isValid();
}

bool readDateTimeText(const QString& text, QDateTime& value)
{
    // The stored form is tried before the process's formats, so a value in the database's form is
    // read the same whatever the region's date order.
    return readStoredForm(text, value) || tryStrToDateTime(text, value);
}

// Converts one typed-in value to its field's type. A value that does not parse throws a
// ReportError naming the untrimmed text, the expected type, the field and the pipeline.
Value readValue(const PipelineDef& p, const FieldDef& field, const QString& text)
{
    // Every type except text is read trimmed. Text is returned as given, so its spaces stay part
    // of the value.
    const QString trimmed = text.trimmed();
    // The region's decimal separator, used only by the float and amount readers below.
    const QChar separator = formatSettings().decimalSeparator;
    bool ok = false;
    Value value;
    switch (field.type) {
    case FieldType::Text:
        return text;
    case FieldType::Integer: {
        // Fails on a fraction, letters, or a value past the 64-bit range. For example, "2.5" is an
        // error for a whole-number field rather than 2.
        const qint64 i = trimmed.toLongLong(&ok);
        value = i;
        break;
    }
    case FieldType::Float: {
        double d = 0;
        ok = tryStrToFloat(trimmed, d, separator);
        value = d;
        break;
    }
    case FieldType::Money: {
        Money m;
        ok = tryStrToCurr(trimmed, m, separator);
        value = m;
        break;
    }
    case FieldType::Date: {
        // A date field holds no time of day, so a date-time compares by its date.
        QDate d;
        QDateTime dt;
        // A date-time text is accepted for a date field and cut to its day. Only if that fails is
        // the text read as a date in the region's format.
        ok = readDateTimeText(trimmed, dt);
        if (ok)
            d = dt.date();
        else
            ok = tryStrToDate(trimmed, d);
        value = d;
        break;
    }
    case FieldType::DateTime: {
        QDateTime dt;
        ok = readDateTimeText(trimmed, dt);
        value = dt;
        break;
    }
    case FieldType::Boolean: {
        const QString lower = trimmed.toLower();
        // Matching ignores case, so "TRUE" gives true and "0" gives false. Anything else, such as
        // "yes", is not a true-or-false value and throws below.
        ok = lower == u"t" || lower == u"true" || lower == u"1" || lower == u"f" || lower == u"false" || lower == u"0";
        value = lower == u"t" || lower == u"true" || lower == u"1";
        break;
    }
    }
    if (!ok)
        throw ReportError(QStringLiteral("\"%1\" is not a %2 for the field \"%3\" of \"%4\"")
                              .arg(text, typeName(field.type), field.name, p.name));
    return value;
}

// Binds one value to the next placeholder, so calls must follow the order in which the
// placeholders appear in the SQL.
void bindValue(DbQuery& query, const Value& v)
{
    struct Visitor {
        DbQuery& q;
        // An empty Value binds as SQL NULL.
        void operator()(std::monostate) const { q.bindNull(); }
        void operator()(qint64 i) const { q.bind(i); }
        void operator()(double d) const { q.bind(QVariant(d)); }
        void operator()(Money m) const { q.bind(m); }
        void operator()(const QString& s) const { q.bind(s); }
        void operator()(const QDate& d) const { q.bind(d); }
        void operator()(const QDateTime& dt) const { q.bind(dt); }
        void operator()(bool b) const { q.bind(b); }
    };
    std::visit(Visitor { query }, v);
}

// The rows under the alias "q". Columns are always named through the alias:
// SQLite reads an unknown double-quoted name as a text constant, a qualified
// one never.
QString source(const PipelineDef& p)
{
    // A table is used directly under the alias, with its name quoted as an identifier.
    if (p.source == PipelineDef::Source::Table)
        return quoteIdentifier(p.table) + QStringLiteral(" AS \"q\"");
    QString sql = p.sql.trimmed();
    // Trailing semicolons are removed so the statement can stand inside parentheses as a subquery.
    // For example, "SELECT 1;;" becomes "(SELECT 1) AS "q"".
    while (sql.endsWith(u';'))
        sql.chop(1);
    return QStringLiteral("(%1) AS \"q\"").arg(sql);
}

QString column(const QString& field)
{
    return QStringLiteral("\"q\".") + quoteIdentifier(field);
}

QString placeholders(size_t count)
{
    // One "?" per value joined by commas. For example, a count of 3 gives "?, ?, ?".
    QStringList marks;
    for (size_t i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// One condition of the WHERE clause; its values go to values in order.
QString condition(const PipelineDef& p, const Criterion& c, std::vector<Value>& values)
{
    // c.field indexes p.fields directly; makeCriterion takes that index from its caller unchecked.
    const FieldDef& field = p.fields[c.field];
    const QString col = column(field.name);
    const bool text = field.type == FieldType::Text;
    // A whole day on a date-time field becomes a half-open range from that midnight to the next,
    // so every time within the day matches. A date field with the same flag takes the plain
    // comparison below against its single date.
    if (c.wholeDay && field.type == FieldType::DateTime) {
        const QDate day = std::get<QDate>(c.values.front());
        values.push_back(db::naive(day));
        values.push_back(db::naive(day.addDays(1)));
        return c.op == SearchOperator::Equal ? QStringLiteral("(%1 >= ? AND %1 < ?)").arg(col)
                                             : QStringLiteral("NOT (%1 >= ? AND %1 < ?)").arg(col);
    }
    // The values are appended before the SQL text is chosen. Blank and NotBlank carry none,
    // Between carries two, and an IN list carries one per item, which matches the "?" marks each
    // branch writes.
    values.insert(values.end(), c.values.begin(), c.values.end());
    switch (c.op) {
    case SearchOperator::Equal:
        return col + QStringLiteral(" = ?");
    case SearchOperator::NotEqual:
        return col + QStringLiteral(" <> ?");
    case SearchOperator::LessThan:
        return col + QStringLiteral(" < ?");
    case SearchOperator::LessThanOrEqualTo:
        return col + QStringLiteral(" <= ?");
    case SearchOperator::GreaterThan:
        return col + QStringLiteral(" > ?");
    case SearchOperator::GreaterThanOrEqualTo:
        return col + QStringLiteral(" >= ?");
    case SearchOperator::Like:
        // Both sides are lowercased, so the match ignores case. The cast makes the bound value
        // compare as text.
        return QStringLiteral("lower(%1) LIKE lower(CAST(? AS TEXT))").arg(col);
    case SearchOperator::NotLike:
        return QStringLiteral("NOT (lower(%1) LIKE lower(CAST(? AS TEXT)))").arg(col);
    case SearchOperator::Between:
        return col + QStringLiteral(" BETWEEN ? AND ?");
    case SearchOperator::NotBetween:
        return col + QStringLiteral(" NOT BETWEEN ? AND ?");
    case SearchOperator::InList:
        return QStringLiteral("%1 IN (%2)").arg(col, placeholders(c.values.size()));
    case SearchOperator::NotInList:
        return QStringLiteral("%1 NOT IN (%2)").arg(col, placeholders(c.values.size()));
    case SearchOperator::Blank:
        // For a text field, an empty string counts as blank as well as NULL. Other types test only
        // for NULL.
        return text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col) : col + QStringLiteral(" IS NULL");
    case SearchOperator::NotBlank:
        return text ? QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col) : col + QStringLiteral(" IS NOT NULL");
    }
    return {};
}

} // namespace

// Builds one criterion for field index field of p from the user's text, reading each value with
// readValue. Invalid operators, Like on non-text fields, badly shaped value lists and unreadable
// values all throw ReportError.
Criterion makeCriterion(const PipelineDef& p, int field, SearchOperator op, const QString& values, DayMatch dayMatch)
{
    const FieldDef& def = p.fields[field];
    Criterion c;
    c.field = field;
    c.op = op;
    c.wholeDay = dayMatch == DayMatch::WholeDay;
    // The operator is checked after the fields of c are filled but before anything depends on it.
    if (int(op) < 0 || int(op) >= kSearchOperatorCount)
        throw ReportError(QStringLiteral("Unknown search operator %1").arg(int(op)));
    if ((op == SearchOperator::Like || op == SearchOperator::NotLike) && def.type != FieldType::Text)
        throw ReportError(QStringLiteral("\"Like\" compares text, and \"%1\" of \"%2\" is a %3")
                              .arg(def.name, p.name, typeName(def.type)));
    // Whole-day matching applies only to date and date-time fields. For other types, wholeDay
    // stays set on c, but condition only looks at it for a date-time field.
    if (c.wholeDay && (def.type == FieldType::Date || def.type == FieldType::DateTime)) {
        if (op != SearchOperator::Equal && op != SearchOperator::NotEqual)
            throw ReportError(QStringLiteral("A whole day is compared as equal or not equal"));
        QDateTime dt;
        QDate d;
        // A date-time text is cut to its day, so "yyyy-MM-dd HH:mm" and "yyyy-MM-dd" select the
        // same day.
        if (readDateTimeText(values.trimmed(), dt))
            d = dt.date();
        else if (!tryStrToDate(values, d))
            throw ReportError(
                QStringLiteral("\"%1\" is not a date for the field \"%2\" of \"%3\"").arg(values, def.name, p.name));
        c.values.push_back(d);
        return c;
    }
    QStringList parts;
    switch (op) {
    case SearchOperator::Blank:
    case SearchOperator::NotBlank:
        return c;
    case SearchOperator::Between:
    case SearchOperator::NotBetween:
        // Between needs exactly two comma-separated parts: "1,5" is accepted and "1,5,9" throws. A
        // comma inside a text value would split it too.
        parts = values.split(u',');
        if (parts.size() != 2)
            throw ReportError(QStringLiteral("\"%1\" is not two values joined by \",\" for the field \"%2\" of \"%3\"")
                                  .arg(values, def.name, p.name));
        break;
    case SearchOperator::InList:
    case SearchOperator::NotInList:
        // Each item is read separately and trimmed by readValue. For example, "3, 5, 8" on a
        // whole-number field gives 3, 5 and 8.
        parts = values.split(u',');
        break;
    default:
        // Every other operator reads the whole text as one value, commas included.
        parts << values;
        break;
    }
    for (const QString& part : parts)
        c.values.push_back(readValue(p, def, part));
    return c;
}

// Builds the SELECT for one pipeline, filling st.values in the same order as the "?" marks appear
// in st.sql.
SelectStatement selectStatement(const PipelineDef& p, const std::vector<Criterion>& criteria, const Row* masterRow,
    const std::vector<QueryItem>& query)
{
    SelectStatement st;
    QStringList columns;
    // Columns are selected in field order, so fetchRows can read column i as field i.
    for (const FieldDef& f : p.fields)
        columns << column(f.name);
    st.sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), source(p));
    QStringList where;
    // The pipeline's own conditions come first, then the caller's criteria, the query's
    // alternatives and the links, all joined by AND.
    for (const Criterion& c : p.conditions)
        where << condition(p, c, st.values);
    for (const Criterion& c : criteria)
        where << condition(p, c, st.values);
    // The query's own criteria: ORs split them into alternatives, each of
    // whose criteria hold together; an alternative without any is no
    // alternative (an OR at either end joins nothing).
    QStringList alternatives;
    QStringList all;
    const auto closeAlternative = [&] {
        if (!all.isEmpty())
            alternatives << QStringLiteral("(%1)").arg(all.join(QStringLiteral(" AND ")));
        all.clear();
    };
    // A false item separates alternatives. For example, the items A, B, OR, C give "((A AND B) OR
    // (C))".
    for (const QueryItem& item : query) {
        if (item)
            all << condition(p, *item, st.values);
        else
            closeAlternative();
    }
    closeAlternative();
    if (!alternatives.isEmpty())
        where << QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" OR ")));
    // Without a master row, no link filter is added. With one, each link equates one of this
    // pipeline's fields to a value of the master row.
    if (masterRow) {
        for (const auto& [own, masterField] : p.links) {
            where << column(p.fields[own].name) + QStringLiteral(" = ?");
            st.values.push_back((*masterRow)[masterField]);
        }
    }
    if (!where.isEmpty())
        st.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QStringList order;
    // Empty values sort first on both engines.
    for (const auto& [field, descending] : p.order)
        order << column(p.fields[field].name)
                + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    if (!order.isEmpty())
        st.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return st;
}

// Wraps a statement timeout into the message shown to the user, keeping the database's own text in
// parentheses.
static ReportError tooSlow(const PipelineDef& p, const DbError& error)
{
    return ReportError(QStringLiteral("The report was stopped: the data of \"%1\" could not be read within the "
                                      "database's time limit. Narrow the report's criteria. (%2)")
                           .arg(p.name, error.message()));
}

Rows fetchRows(const Database& db, const PipelineDef& p, const std::vector<Criterion>& criteria, const Row* masterRow,
    const std::vector<QueryItem>& queryItems)
{
    const SelectStatement st = selectStatement(p, criteria, masterRow, queryItems);
    DbQuery query(db, st.sql);
    // Values are bound in the order selectStatement collected them.
    for (const Value& v : st.values)
        bindValue(query, v);
    try {
        query.exec();
    } catch (const DbError& error) {
        if (error.code() == DbErrorCode::StatementTimeout)
            throw tooSlow(p, error);
        // Tell a field the data lacks from any other failure.
        QStringList missing;
        // The probe is only for diagnosis. Its own failure is swallowed so the original error is
        // rethrown below.
        try {
            // "WHERE 1 = 0" returns no rows but still yields the source's column names.
            DbQuery probe(db, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(source(p)));
            probe.exec();
            const QSqlRecord record = probe.raw().record();
            for (const FieldDef& f : p.fields) {
                if (record.indexOf(f.name) < 0)
                    missing << f.name;
            }
        } catch (const DbError&) {
        }
        if (!missing.isEmpty())
            throw ReportFieldMissingError(p.name, missing.front());
        // Rethrows the original database error when no field was found missing.
        throw;
    }
    Rows rows;
    const size_t n = p.fields.size();
    // The rows are read within the statement's limit too: a report too
    // large for it is stopped, not left to hold the screen and the memory.
    try {
        while (query.next()) {
            Row row;
            row.reserve(n);
            for (size_t i = 0; i < n; ++i)
                row.push_back(valueFromVariant(query.value(int(i)), p.fields[i].type));
            rows.push_back(std::move(row));
        }
    } catch (const DbError& error) {
        // A timeout while rows are being fetched is reported the same way as one during execution.
        if (error.code() == DbErrorCode::StatementTimeout)
            throw tooSlow(p, error);
        throw;
    }
    return rows;
}

} // namespace rpt
