/*
 * Builds and reads criteria lines, semicolon-separated text records held in a string list, and
 * turns them into search criteria for the report engine. AddCriteria writes a line after refusing
 * any field with a semicolon; NextToken cuts fields off the front of a copy of a line, and
 * CreateSearchCriteria and the GetValueAs readers walk the lines with it in stored order. Dates
 * are written so the engine's own parser reads them back as the same day, falling back to the
 * database's text form when the process's format would not.
 */
#include "reports/ReportParam.h"

#include "data/dmCVNMain.h"
#include "db/DbTypes.h"
#include "format/DateTimeFormat.h"
#include "format/DateTimeParse.h"
#include "format/NumberText.h"
#include "reportengine/ReportEngine.h"

namespace
{

// Whether the report engine reads text back as the day it was written for.
bool readsBackAs(const QString& text, const QDate& day)
{
    // A parse failure counts as not reading back; only the date part is compared, so a time in the
    // text does not matter.
    QDateTime back;
    return tryStrToDateTime(text, back) && back.date() == day;
}

} // namespace

QString criteriaDatesText(const QList<QDate>& days)
{
    QStringList texts;
    for (const QDate& day : days) {
        // Each day is tried in the short date format first.
        const QString text = formatDateTime(QStringLiteral("ddddd"), db::naive(day));
        // One day that fails sends every day to the database form, so a value never mixes the two
        // forms: if the second of three days reads back a century off, all three are redone with
        // db::dateText.
        if (text.contains(u',') || text.contains(u';') || !readsBackAs(text, day)) {
            texts.clear();
            for (const QDate& each : days)
                texts << db::dateText(each);
            break;
        }
        texts << text;
    }
    // An empty list gives an empty string.
    return texts.join(u',');
}

void NextToken(QString& s, QChar separator, QString& token)
{
    // For s = "a;b;": token "a", s "b;"; then token "b", s ""; a third call gives token "" with s
    // still empty.
    const qsizetype at = s.indexOf(separator);
    if (at < 0) {
        token = s;
        s.clear();
        return;
    }
    token = s.left(at);
    s = s.mid(at + 1);
}

void TReportParam::AddCriteria(const QString& sPipeline, const QString& sFieldName, const QString& sFieldAlias,
    TCriteriaOperatorType ctOperator, const QString& sValues, bool boMandatory)
{
    // A ";" would end its field early and shift the rest: a staff code
    // "A;B" would select staff member A.
    const std::pair<const char*, const QString&> fields[] = {
        { "pipeline", sPipeline },
        { "field name", sFieldName },
        { "alias", sFieldAlias },
        { "value", sValues },
    };
    for (const auto& [what, text] : fields) {
        if (text.contains(u';'))
            throw ReportError(QStringLiteral("The criteria %1 \"%2\" holds \";\", which a criteria line cannot carry")
                                  .arg(QString::fromLatin1(what), text));
    }
    // The trailing ";" leaves the rest empty after the sixth NextToken, which CreateSearchCriteria
    // checks. The operator is stored as its enum number, e.g. ctInList as 10.
    append(QStringLiteral("%1;%2;%3;%4;%5;%6;")
               .arg(sPipeline, sFieldName, sFieldAlias, QString::number(int(ctOperator)), sValues,
                   boMandatory ? QStringLiteral("T") : QStringLiteral("F")));
}

void TReportParam::CreateSearchCriteria(ReportEngine& aReport) const
{
    if (IsSQL)
        return;
    for (const QString& line : *this) {
        QString rest = line;
        QString pipeline, field, alias, operatorText, values, mandatory;
        NextToken(rest, u';', pipeline);
        NextToken(rest, u';', field);
        // An empty pipeline falls back to the report's main pipeline.
        if (pipeline.isEmpty())
            pipeline = aReport.mainPipeline();
        if (field.isEmpty())
            continue;
        NextToken(rest, u';', alias);
        NextToken(rest, u';', operatorText);
        NextToken(rest, u';', values);
        NextToken(rest, u';', mandatory);
        // Text past the sixth field means a field held a ";": what was read is
        // not what was meant.
        if (!rest.isEmpty())
            throw ReportError(QStringLiteral("The criteria line \"%1\" has more than six fields").arg(line));
        int op = strToInt(operatorText);
        // The range check uses the enum's first and last members, so every operator must lie
        // between ctEqual and ctDate.
        if (op < ctEqual || op > ctDate)
            throw ReportError(QStringLiteral("Unknown criteria operator %1 for the field \"%2\"").arg(op).arg(field));
        bool wholeDay = false;
        // A date word turns into an equal criterion here, so the engine never receives ctDate.
        if (op == ctDate)
            ResolveTodayValue(op, values, wholeDay);
        SearchCriterion criterion;
        criterion.pipeline = pipeline;
        criterion.field = field;
        criterion.alias = alias;
        criterion.op = SearchOperator(op);
        criterion.values = values;
        // Only an exact "T" marks a criterion mandatory; "t" or anything else does not.
        criterion.mandatory = mandatory == u"T";
        criterion.wholeDay = wholeDay;
        aReport.addSearchCriterion(criterion);
        // The line is added as a criterion first; the order-item restriction comes on top of it.
        if (field == u"OrderItemNumber")
            restrictToOrderItems(aReport, values);
    }
}

void TReportParam::restrictToOrderItems(ReportEngine& aReport, const QString& sValues)
{
    // The query joins the order and its items: the second "Number" it
    // offers is the item's. Without one there is nothing to restrict.
    if (!FindReportSQL(aReport))
        return;
    const QStringList available = aReport.availableCriteriaFields();
    // Counts occurrences of "Number": in [Number, Date, Number], i = 2 is selected.
    int seen = 0;
    for (int i = 0; i < available.size(); ++i) {
        if (available[i] != u"Number" || ++seen < 2)
            continue;
        // Only the second match is used; with fewer than two the loop ends without changing the
        // query.
        aReport.selectQueryCriterion(i, SearchOperator::InList, sValues);
        aReport.insertQueryOr(0);
        return;
    }
}

bool TReportParam::FindReportSQL(const ReportEngine& aReport)
{
    return aReport.hasReportQuery();
}

void TReportParam::ResolveTodayValue(int& nOperator, QString& sValue, bool& boWholeDay)
{
    // Lowercased so "Today" and "TODAY" match; an error shows the lowercased word.
    sValue = sValue.toLower();
    if (sValue != u"today")
        throw ReportError(QStringLiteral("\"%1\" is not a known date word; only \"today\" is").arg(sValue));
    // The process's standard form, unless its two-digit year would read
    // back in another century: then as the database writes it.
    const QDateTime now = ServerNow();
    const QString text = formatDateTime(QStringLiteral("c"), now);
    // readsBackAs compares only the date, so the time part of the "c" text does not affect the
    // choice.
    sValue = readsBackAs(text, now.date()) ? text : db::dateTimeText(now);
    // The caller's operator changes from ctDate to ctEqual, and the criterion is marked as
    // spanning the whole day.
    nOperator = ctEqual;
    boWholeDay = true;
}

QString TReportParam::GetValueAsString(const QString& sField) const
{
    for (const QString& line : *this) {
        QString rest = line;
        QString token;
        // The first cut skips the pipeline; the second reads the field name.
        NextToken(rest, u';', token);
        NextToken(rest, u';', token);
        if (token != sField)
            continue;
        // Three more cuts: alias, operator, then the values, which are returned.
        NextToken(rest, u';', token);
        NextToken(rest, u';', token);
        NextToken(rest, u';', token);
        return token;
    }
    return {};
}

int TReportParam::GetValueAsInteger(const QString& sField) const
{
    try {
        return strToInt(GetValueAsString(sField));
    } catch (const ConvertError&) {
        return 0;
    }
}

bool TReportParam::GetValueAsBoolean(const QString& sField) const
{
    const QString value = GetValueAsString(sField).toLower();
    // A prefix test against "true;t;": "t", "tr" and "true" are prefixes, and so are "true;" and
    // "true;t"; "yes" and "1" are not.
    return !value.isEmpty() && QStringLiteral("true;t;").startsWith(value);
}
