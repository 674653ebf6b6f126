/*
 * Converts report values between the database's QVariant form and the engine's Value variant, and
 * renders a Value as display text. valueFromVariant chooses the alternative from the declared
 * field type rather than from the variant's own type. valueToVariant goes the other way.
 * displayText applies a format string and falls back to a default for each alternative when the
 * format is empty.
 */
#include "reportengine/ReportEngineModel.h"

#include "db/DbTypes.h"
#include "format/DateTimeFormat.h"
#include "format/FormatSettings.h"
#include "format/NumberFormat.h"
#include "format/NumberText.h"

namespace rpt
{

Value valueFromVariant(const QVariant& v, FieldType type)
{
    // An invalid or null variant becomes the empty Value (monostate), whatever the field type.
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case FieldType::Text:
        return v.toString();
    case FieldType::Integer:
        return qint64(v.toLongLong());
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Money:
        return readMoney(v);
    case FieldType::Date: {
        const QDate d = db::readDate(v);
        // A date the reader cannot make valid is stored as an empty Value, not as an invalid
        // QDate.
        return d.isValid() ? Value(d) : Value();
    }
    case FieldType::DateTime: {
        const QDateTime dt = db::readDateTime(v);
        return dt.isValid() ? Value(dt) : Value();
    }
    case FieldType::Boolean:
        return db::readBool(v);
    }
    // Reached only for a type value outside the listed cases.
    return {};
}

QVariant valueToVariant(const Value& v)
{
    struct Visitor {
        QVariant operator()(std::monostate) const { return {}; }
        QVariant operator()(qint64 i) const { return i; }
        QVariant operator()(double f) const { return f; }
        // Money leaves as a plain double; the variant carries no money type back.
        QVariant operator()(Money m) const { return m.toDouble(); }
        QVariant operator()(const QString& s) const { return s; }
        QVariant operator()(const QDate& d) const { return d; }
        QVariant operator()(const QDateTime& dt) const { return dt; }
        QVariant operator()(bool b) const { return b; }
    };
    return std::visit(Visitor {}, v);
}

QString displayText(const Value& v, const QString& format)
{
    struct Visitor {
        const QString& format;
        QString operator()(std::monostate) const { return {}; }
        QString operator()(qint64 i) const
        {
            // With a format, an integer is formatted as a float. For example, 1234 with "#,##0.00"
            // goes through formatFloat as 1234.0.
            return format.isEmpty() ? QString::number(i) : formatFloat(format, double(i));
        }
        QString operator()(double f) const
        {
            // Without a format, the decimal separator comes from the shared format settings rather
            // than the system locale.
            return format.isEmpty() ? floatToStr(f, formatSettings().decimalSeparator) : formatFloat(format, f);
        }
        QString operator()(Money m) const
        {
            // Money is always formatted; when no format is given it gets grouping and two
            // decimals.
            return formatFloat(format.isEmpty() ? QStringLiteral("#,##0.00") : format, m);
        }
        QString operator()(const QString& s) const { return s; }
        QString operator()(const QDate& d) const
        {
            // A date is widened to a date-time through db::naive so the same date-time formatter
            // can handle it.
            return formatDateTime(format.isEmpty() ? QStringLiteral("ddddd") : format, db::naive(d));
        }
        QString operator()(const QDateTime& dt) const
        {
            return formatDateTime(format.isEmpty() ? QStringLiteral("c") : format, dt);
        }
        // Booleans ignore the format string.
        QString operator()(bool b) const { return b ? QStringLiteral("True") : QStringLiteral("False"); }
    };
    return std::visit(Visitor { format }, v);
}

} // namespace rpt
