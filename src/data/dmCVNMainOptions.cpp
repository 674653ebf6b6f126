/*
 * Reads and writes named program settings in the ProgramOptions table, matching the "Property"
 * name without regard to case and storing every value as text. A single read runs one query
 * through readOption, and a batch read fills an AppOptions hash keyed by the lowered name. Both
 * kinds of read go through the same text conversions (booleanOf, integerOf, dateTimeOf), so they
 * agree. Writes update first and insert only when no row changed. Decimal values are written with
 * the regional separator and read back under any separator. The table edit error handler shows a
 * message for a failed edit or delete and always answers abort.
 */
#include "data/BigMessage.h"
#include "data/dmCVNMain.h"
#include "format/FormatSettings.h"
#include "format/NumberText.h"
#include "widgets/MessageSink.h"

namespace
{

// Both sides are lowered, so "TaxRate" finds a row stored as "taxrate".
const QString kSelectValue
    = QStringLiteral("SELECT \"Value\" FROM \"ProgramOptions\" WHERE lower(\"Property\") = lower(?)");
// As many "lower(?)" as names are read.
const QString kSelectValues
    = QStringLiteral("SELECT \"Property\", \"Value\" FROM \"ProgramOptions\" WHERE lower(\"Property\") IN (%1)");
const QString kSelectExists = QStringLiteral("SELECT 1 FROM \"ProgramOptions\" WHERE lower(\"Property\") = lower(?)");
const QString kUpdateValue
    = QStringLiteral("UPDATE \"ProgramOptions\" SET \"Value\" = ? WHERE lower(\"Property\") = lower(?)");
const QString kInsertOption = QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES (?, ?)");
const QString kRenameOption
    = QStringLiteral("UPDATE \"ProgramOptions\" SET \"Property\" = ? WHERE lower(\"Property\") = lower(?)");

// The size of the "Value" field; cut here so both engines keep the same text.
constexpr int kValueSize = 50;

// found tells a missing row from a row whose value is empty; only booleanOf uses it, to fall back
// to its default.
struct OptionRow {
    bool found = false;
    QString value;
};

// Only the first matching row is read, even when several rows differ only in case.
OptionRow readOption(const Database& db, const QString& sPropertyName)
{
    DbQuery query(db, kSelectValue);
    query.bind(sPropertyName).exec();
    OptionRow row;
    if (query.next()) {
        row.found = true;
        row.value = query.text(0);
    }
    return row;
}

// The UPDATE matches without regard to case, so an existing "taxrate" row takes a write to
// "TaxRate" and no second row appears. The INSERT runs only when nothing was updated. Only the
// value is cut to 50 characters; the name is not.
void writeOption(const Database& db, const QString& sPropertyName, const QString& sValue)
{
    const QString value = sValue.left(kValueSize);
    DbQuery update(db, kUpdateValue);
    if (update.bind(value).bind(sPropertyName).exec().rowsAffected() > 0)
        return;
    DbQuery insert(db, kInsertOption);
    insert.bind(sPropertyName).bind(value).exec();
}

QChar regionalDecimalSeparator()
{
    return formatSettings().decimalSeparator;
}

// Values written on a workstation with the other decimal separator read as
// well: the regional notation first, then "." and ",".
template <typename T, typename Parse> bool parseAnyNotation(const QString& text, T& value, Parse parse)
{
    const QChar regional = regionalDecimalSeparator();
    if (parse(text, value, regional))
        return true;
    for (const QChar other : { QChar(u'.'), QChar(u',') }) {
        if (other != regional && parse(text, value, other))
            return true;
    }
    return false;
}

bool booleanOf(const OptionRow& row, bool boDefault)
{
    if (!row.found)
        return boDefault;
    // Only "T" or "t" is true; any other text, the empty text included, is false.
    return row.value.toUpper() == u"T";
}

int integerOf(const OptionRow& row)
{
    // A missing row also has an empty value, so it reads as 0 as well.
    if (row.value.isEmpty())
        return 0;
    return strToInt(row.value);
}

// The range of the day counts that are date-times: 0001-01-01 to 9999-12-31.
bool isValidDayCount(double days)
{
    return days > -693594.0 && days < 2958466.0;
}

QDateTime dateTimeOf(const OptionRow& row)
{
    double days = 0;
    // Empty, unparsable and out-of-range text all fall back to day count 0 rather than raising,
    // unlike the currency read.
    if (row.value.isEmpty() || !parseAnyNotation(row.value, days, tryStrToFloat) || !isValidDayCount(days))
        days = 0;
    return dayCountToDateTime(days);
}

} // namespace

bool TDataModuleMain::GetAppOptionBoolean(const QString& sPropertyName, bool boDefault)
{
    return booleanOf(readOption(DatabaseApp, sPropertyName), boDefault);
}

QString TDataModuleMain::GetAppOptionString(const QString& sPropertyName)
{
    return readOption(DatabaseApp, sPropertyName).value;
}

int TDataModuleMain::GetAppOptionInteger(const QString& sPropertyName)
{
    return integerOf(readOption(DatabaseApp, sPropertyName));
}

Money TDataModuleMain::GetAppOptionCurrency(const QString& sPropertyName)
{
    const OptionRow row = readOption(DatabaseApp, sPropertyName);
    // A missing row and an empty value both give the default Money.
    if (row.value.isEmpty())
        return {};
    Money value;
    // Unparsable text throws ConvertError, so callers must handle it.
    if (!parseAnyNotation(row.value, value, tryStrToCurr))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(row.value));
    return value;
}

QDateTime TDataModuleMain::GetAppOptionDateTime(const QString& sPropertyName)
{
    return dateTimeOf(readOption(DatabaseApp, sPropertyName));
}

TDataModuleMain::AppOptions TDataModuleMain::readAppOptions(const QStringList& sPropertyNames)
{
    AppOptions options;
    // Returns early so no "IN ()" statement is built.
    if (sPropertyNames.isEmpty())
        return options;
    QStringList marks;
    // One "lower(?)" placeholder per name, bound in the same order below.
    for (qsizetype i = 0; i < sPropertyNames.size(); ++i)
        marks << QStringLiteral("lower(?)");
    DbQuery query(DatabaseApp, kSelectValues.arg(marks.join(QStringLiteral(", "))));
    for (const QString& name : sPropertyNames)
        query.bind(name);
    query.exec();
    // The first row of a name counts, as it does for a single read.
    while (query.next()) {
        // Lowered so rowOf finds the entry whatever case the caller uses.
        const QString name = query.text(0).toLower();
        if (!options.m_values.contains(name))
            options.m_values.insert(name, query.text(1));
    }
    return options;
}

// Pivots the matching rows into a single row with one column per name. Example: for names {"Tax",
// "Bob's"}, column o0 is MAX(CASE WHEN lower("Property") = 'tax' ...) and o1 compares with
// 'bob''s'. For each name, every other row gives NULL, so MAX returns that name's value. When
// several rows match one name, MAX keeps the greatest value.
QString TDataModuleMain::appOptionsTableSql(const QStringList& sPropertyNames, const QString& alias)
{
    // A found option with no value reads as empty, a missing one as NULL.
    QStringList columns;
    QStringList names;
    for (qsizetype i = 0; i < sPropertyNames.size(); ++i) {
        QString literal = sPropertyNames[i].toLower();
        // Quotes are doubled because the name goes straight into the SQL text and is not bound.
        literal = u'\'' + literal.replace(u'\'', QStringLiteral("''")) + u'\'';
        columns << QStringLiteral("MAX(CASE WHEN lower(\"Property\") = %1 THEN COALESCE(\"Value\", '') END) AS o%2")
                       .arg(literal)
                       .arg(i);
        names << literal;
    }
    return QStringLiteral("(SELECT %1 FROM \"ProgramOptions\" WHERE lower(\"Property\") IN (%2)) %3")
        .arg(columns.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")), alias);
}

// For count 2 and alias "p", this yields "p.o0 AS o0, p.o1 AS o1". The alias must be the one given
// to appOptionsTableSql.
QString TDataModuleMain::appOptionColumnsSql(qsizetype count, const QString& alias)
{
    // Named in the answer as in the table, so that a caller finds the first
    // by name wherever the columns sit.
    QStringList columns;
    for (qsizetype i = 0; i < count; ++i)
        columns << QStringLiteral("%1.o%2 AS o%2").arg(alias).arg(i);
    return columns.join(QStringLiteral(", "));
}

// Expects the columns produced by appOptionColumnsSql, starting at firstColumn, with the same
// names in the same order given to appOptionsTableSql. A NULL column means the option is missing
// and is left out of the hash.
TDataModuleMain::AppOptions TDataModuleMain::appOptionsFromColumns(
    const DbQuery& query, int firstColumn, const QStringList& sPropertyNames)
{
    AppOptions options;
    for (qsizetype i = 0; i < sPropertyNames.size(); ++i) {
        const int column = firstColumn + int(i);
        if (!query.isNull(column))
            options.m_values.insert(sPropertyNames[i].toLower(), query.text(column));
    }
    return options;
}

namespace
{

OptionRow rowOf(const QHash<QString, QString>& values, const QString& sPropertyName)
{
    // Lowered to match the keys that readAppOptions and appOptionsFromColumns insert.
    const auto found = values.constFind(sPropertyName.toLower());
    return found == values.cend() ? OptionRow() : OptionRow { true, found.value() };
}

} // namespace

bool TDataModuleMain::AppOptions::boolean(const QString& sPropertyName, bool boDefault) const
{
    return booleanOf(rowOf(m_values, sPropertyName), boDefault);
}

int TDataModuleMain::AppOptions::integer(const QString& sPropertyName) const
{
    return integerOf(rowOf(m_values, sPropertyName));
}

QDateTime TDataModuleMain::AppOptions::dateTime(const QString& sPropertyName) const
{
    return dateTimeOf(rowOf(m_values, sPropertyName));
}

void TDataModuleMain::SetAppOptionBoolean(const QString& sPropertyName, bool boValue)
{
    // "T" and "F" are the forms booleanOf reads back.
    writeOption(DatabaseApp, sPropertyName, boValue ? QStringLiteral("T") : QStringLiteral("F"));
}

void TDataModuleMain::SetAppOptionString(const QString& sPropertyName, const QString& sValue)
{
    writeOption(DatabaseApp, sPropertyName, sValue);
}

void TDataModuleMain::SetAppOptionInteger(const QString& sPropertyName, int nValue)
{
    writeOption(DatabaseApp, sPropertyName, QString::number(nValue));
}

void TDataModuleMain::SetAppOptionCurrency(const QString& sPropertyName, Money nValue)
{
    // Written with this workstation's separator; parseAnyNotation lets a workstation using the
    // other separator read it.
    writeOption(DatabaseApp, sPropertyName, currToStr(nValue, regionalDecimalSeparator()));
}

void TDataModuleMain::SetAppOptionDateTime(const QString& sPropertyName, const QDateTime& nValue)
{
    // Stored as a day count, the number that dateTimeOf parses back.
    writeOption(DatabaseApp, sPropertyName, floatToStr(dateTimeToDayCount(nValue), regionalDecimalSeparator()));
}

bool TDataModuleMain::DoesPropertyExist(const QString& sPropertyName)
{
    DbQuery query(DatabaseApp, kSelectExists);
    query.bind(sPropertyName).exec();
    return query.next();
}

bool TDataModuleMain::RenameProperty(const QString& sOldPropertyName, const QString& sNewPropertyName)
{
    DbQuery query(DatabaseApp, kRenameOption);
    // True when at least one row was renamed; all case variants of the old name take the new name.
    return query.bind(sNewPropertyName).bind(sOldPropertyName).exec().rowsAffected() > 0;
}

// Any value of nTriedAction other than 1 or 2 is described as "do something with". Action is set
// to abort in every case.
void TDataModuleMain::TableEditError(int nTriedAction, const QString& sNiceName, const std::function<void()>& DataSet,
    const std::exception& E, TDataAction& Action)
{
    QString verb;
    switch (nTriedAction) {
    case 1:
        verb = QStringLiteral("edit");
        break;
    case 2:
        verb = QStringLiteral("delete");
        break;
    default:
        verb = QStringLiteral("do something with");
        break;
    }
    Action = TDataAction::daAbort;
    constexpr BigMessageKind warning = 3;
    const auto* dbError = dynamic_cast<const DbError*>(&E);
    if (dbError && dbError->code() == DbErrorCode::RecordLocked) {
        ShowBigMessage(nullptr,
            QStringLiteral("The %1 you are trying to %2 is currently in use by another user.\r\r").arg(sNiceName, verb),
            warning);
    } else if (dbError && dbError->code() == DbErrorCode::ChangedByOtherUser) {
        ShowBigMessage(nullptr,
            QStringLiteral("The %1 you are trying to %2 was deleted (or changed) by another user.")
                .arg(sNiceName, verb),
            warning);
        // Only the changed-by-other-user case runs the DataSet callback, and only when one is set.
        if (DataSet)
            DataSet();
    } else {
        appMessages().show(
            MessageType::Error, dbError ? dbError->message() : QString::fromUtf8(E.what()), QMessageBox::Ok);
    }
}

// Passes 2, so the messages read "delete".
void TDataModuleMain::tblProgramOptionsDeleteError(
    const std::function<void()>& DataSet, const std::exception& E, TDataAction& Action)
{
    TableEditError(2, QStringLiteral("program setting"), DataSet, E, Action);
}
