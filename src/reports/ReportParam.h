#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class ReportEngine;

// Operators of a criteria line; the numbers are what the line stores.
enum TCriteriaOperatorType {
    ctEqual,
    ctNotEqual,
    ctLessThan,
    ctLessThanOrEqualTo,
    ctGreaterThan,
    ctGreaterThanOrEqualTo,
    ctLike,
    ctNotLike,
    ctBetween,
    ctNotBetween,
    ctInList,
    ctNotInList,
    ctBlank,
    ctNotBlank,
    // A date given by a word; "today" is the one word known.
    ctDate,
};

// token := the text before the first separator, s := the text after it; with
// no separator in s, token := all of s and s becomes empty.
void NextToken(QString& s, QChar separator, QString& token);

// Days as a criteria value, joined by ",": in the process's short date
// format, or all as the database writes them where that format cannot carry
// one of them through (a two-digit year outside what it reads back, a "," or
// ";" that would cut the value or the line). The report engine reads both.
QString criteriaDatesText(const QList<QDate>& days);

// The search conditions a caller hands to printing, one line per criterion:
// pipeline;field;alias;operator number;values;T or F (mandatory);
// The separator is never escaped, so no field may hold ";".
class TReportParam : public QStringList
{
public:
    // While set, CreateSearchCriteria does nothing.
    bool IsSQL = false;

    // Appends one line as given, nothing trimmed; a field holding ";" raises
    // ReportError, as the line could not be read back as written.
    void AddCriteria(const QString& sPipeline, const QString& sFieldName, const QString& sFieldAlias,
        TCriteriaOperatorType ctOperator, const QString& sValues, bool boMandatory);

    // Hands every line to the report as a search criterion. An empty pipeline
    // means the report's own; a line without a field name is skipped. A
    // non-numeric operator raises the integer conversion error; a line with
    // more than six fields, an operator outside the list, a date word other than "today", and a pipeline or
    // field the report does not declare raise ReportError.
    void CreateSearchCriteria(ReportEngine& aReport) const;

    // The value of the first line whose field name is exactly sField; empty when none.
    QString GetValueAsString(const QString& sField) const;
    // 0 when the value is empty or not a whole number.
    int GetValueAsInteger(const QString& sField) const;
    // True for t, tr, tru and true in any case.
    bool GetValueAsBoolean(const QString& sField) const;

private:
    // "today" becomes an equal criterion on the server's current day.
    static void ResolveTodayValue(int& nOperator, QString& sValue, bool& boWholeDay);
    // A line on "OrderItemNumber" also keeps the report's query to the
    // items whose numbers the line lists.
    static void restrictToOrderItems(ReportEngine& aReport, const QString& sValues);
    // Whether the report's own pipeline is fed by a query of the report's,
    // the one whose criteria a line on "OrderItemNumber" restricts.
    static bool FindReportSQL(const ReportEngine& aReport);
};
