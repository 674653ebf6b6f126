/*
 * Keeps report pass values as "name=value" lines and builds a pizza's production list for one
 * order line. GetProductionList reads the modifier lines that follow the main line and the pizza's
 * ProductionTemp rows, then chooses the crust the order used. It sorts the toppings into supreme,
 * single-topping or multi-topping sections and gives each line a position. It then sorts the lines
 * by position and writes their descriptions, adding a scaled amount where a measurement applies.
 */
#include "data/dmCVNMain.h"

#include "format/FormatSettings.h"
#include "format/NumberText.h"

#include <algorithm>

namespace
{

// The main line and the lines after it, within the order alone: the walk
// never runs on into another order's lines.
const QString kOrderLines = QStringLiteral(
    "SELECT \"Line Order\", \"Product\", \"Receipt Description\", \"Portion Size\", \"Multiple Portion\", "
    "\"Group Leader\", \"Tab Number\" FROM \"OrderItems\" WHERE \"Order Number\" = ? AND \"Line Order\" >= ? "
    "ORDER BY \"Line Order\", \"Number\"");
const QString kProductionRows
    = QStringLiteral("SELECT \"Crust Code\", \"Supreme Code\", \"Topping Code\", \"Is Topping\", \"Description\", "
                     "\"Measurement\", \"Position\" FROM \"ProductionTemp\" WHERE \"Pizza Code\" = ? "
                     "ORDER BY \"Crust Code\", \"Supreme Code\", \"Topping Code\"");

const QStringList kPortionCodes
    = { QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"),
          QStringLiteral("Q4"), QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3") };

// The work table's description field holds 45 characters.
constexpr int kDescriptionSize = 45;
// Lines that match no production row keep this position, so the stable sort puts them last in
// their order-entry order.
constexpr int kUnplaced = 99999;

struct ProductionRow {
    QString crustCode;
    QString supremeCode;
    QString toppingCode;
    bool isTopping = false;
    QString description;
    QString measurement;
    int position = 0;
};

QString withoutLeadingDash(QString s)
{
    if (s.startsWith(u'-'))
        s.remove(0, 1);
    return s;
}

// The divisor of an order line's portion code; 0 for a code we do not know.
double portionDivisor(int code)
{
    switch (code) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

double measurementOf(const QString& text)
{
    double value = 0;
    // Only the regional separator is accepted here, and a bad value throws ConvertError and ends
    // the whole list.
    if (!tryStrToFloat(text, value, formatSettings().decimalSeparator))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

void setDescription(ProductionLine& line, const QString& text)
{
    line.ReceiptDescription = text.left(kDescriptionSize);
}

} // namespace

void TDataModuleMain::SetReportPassValue(const QString& sFieldName, const QString& sValue)
{
    // Appends, so a repeated name keeps both lines, and GetReportPassValue returns the earlier
    // one.
    FReportPassValues << sFieldName + u'=' + sValue;
}

QString TDataModuleMain::GetReportPassValue(const QString& sFieldName) const
{
    for (const QString& line : FReportPassValues) {
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first '='; a line with no '=' or with an empty name is skipped.
        if (eq <= 0)
            continue;
        if (line.left(eq).compare(sFieldName, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void TDataModuleMain::ClearReportPassValues()
{
    FReportPassValues.clear();
}

QString StripAddPrefix(const QString& s)
{
    QString result = s;
    const qsizetype at = result.indexOf(QStringLiteral("Add "));
    // Only the first "Add " is removed, wherever it sits: "  Add Onion" becomes "  Onion".
    if (at >= 0)
        result.remove(at, 4);
    return result;
}

bool IsNoModifier(const QString& s)
{
    // Example: "-No Cheese" drops its dash and contains "No ", so it counts as a "no" modifier.
    return withoutLeadingDash(s.left(10).trimmed()).contains(QStringLiteral("No "));
}

QString PortionCode(const QString& s)
{
    // Only a whole code counts: "1." or ".H" found inside the list is none.
    const QString code = withoutLeadingDash(s.left(6).trimmed()).left(2);
    return kPortionCodes.contains(code) ? code : QString();
}

void AddOrderLinesToList(const std::vector<ProductionLine>& lines, QStringList& aStringList)
{
    for (const ProductionLine& line : lines)
        aStringList << StripAddPrefix(line.ReceiptDescription);
}

void TDataModuleMain::GetProductionList(int nTicketNumber, int nLineOrder, QStringList* aStringList)
{
    // Returns without clearing the list when an argument is zero or the list is missing.
    if (nTicketNumber == 0 || nLineOrder == 0 || !aStringList)
        return;
    QStringList& out = *aStringList;
    out.clear();

    DbQuery items(DatabaseApp, kOrderLines);
    items.bind(nTicketNumber).bind(nLineOrder).exec();
    // The first row must be the main line itself; otherwise the list stays empty.
    if (!items.next() || items.integer(0) != nLineOrder)
        return;
    const QString pizzaCode = items.text(1);

    // The modifier lines that follow the main line up to the next group leader or tab line.
    std::vector<ProductionLine> lines;
    // Reads modifiers until a group leader or a line with a tab number. That row is consumed and
    // not kept.
    while (items.next() && !items.boolean(5) && items.integer(6) == 0) {
        ProductionLine line;
        line.Product = items.text(1);
        const QString description = items.text(2);
        // A "no" modifier is uppercased and given zero portion values, so it never shows an
        // amount.
        if (IsNoModifier(description)) {
            setDescription(line, description.toUpper());
            line.MultiplePortion = 0;
            line.PortionSize = 0;
        } else {
            setDescription(line, description);
            line.PortionSize = portionDivisor(int(items.integer(3)));
            line.MultiplePortion = int(items.integer(4));
        }
        line.Position = kUnplaced;
        lines.push_back(line);
    }
    items.finish();

    std::vector<ProductionRow> range;
    DbQuery production(DatabaseApp, kProductionRows);
    production.bind(pizzaCode).exec();
    while (production.next()) {
        range.push_back({ production.text(0), production.text(1), production.text(2), production.boolean(3),
            production.text(4), production.text(5), int(production.integer(6)) });
    }
    production.finish();
    // With no production rows, the modifiers are listed as entered, without the "Add " prefix.
    if (range.empty()) {
        AddOrderLinesToList(lines, out);
        return;
    }

    const auto lineOf = [&lines](const QString& product) -> ProductionLine* {
        const auto it
            = std::find_if(lines.begin(), lines.end(), [&](const ProductionLine& l) { return l.Product == product; });
        return it == lines.end() ? nullptr : &*it;
    };

    // The crust: the first of the range's crusts that the line was ordered with.
    QString crust;
    bool crustFound = false;
    for (const ProductionRow& row : range) {
        if (ProductionLine* line = lineOf(row.crustCode)) {
            crust = row.crustCode;
            setDescription(*line, line->ReceiptDescription.trimmed());
            // Position 0 puts the crust line first after sorting.
            line->Position = 0;
            crustFound = true;
            break;
        }
    }
    // When no crust was ordered, the list stays empty.
    if (!crustFound)
        return;

    const auto filtered = [&range, &crust](const QString* supreme) {
        std::vector<const ProductionRow*> rows;
        for (const ProductionRow& row : range) {
            if (row.crustCode == crust && (!supreme || row.supremeCode == *supreme))
                rows.push_back(&row);
        }
        return rows;
    };
    const std::vector<const ProductionRow*> crustRows = filtered(nullptr);
    if (crustRows.empty()) {
        AddOrderLinesToList(lines, out);
        return;
    }
    // 0, 1, or 2 for two and more.
    int toppings = 0;
    for (const ProductionRow* row : crustRows) {
        if (toppings >= 2)
            break;
        if (row->isTopping && lineOf(row->toppingCode))
            ++toppings;
    }

    int m = 1;
    QString supreme;
    QString indent;
    std::vector<const ProductionRow*> current = crustRows;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line not starting "  -" opens a new section; lines starting "  -" stay in the current
        // one.
        if (!lines[i].ReceiptDescription.startsWith(QStringLiteral("  -"))) {
            const auto head = std::find_if(crustRows.begin(), crustRows.end(),
                [&](const ProductionRow* row) { return row->supremeCode == lines[i].Product; });
            if (head != crustRows.end()) {
                // A supreme: its own line heads the toppings that follow it.
                supreme = (*head)->supremeCode;
                indent = QStringLiteral("  ");
                setDescription(lines[i], QStringLiteral("***>") + lines[i].ReceiptDescription.trimmed());
                // Example: the first supreme line takes position 1, then m becomes 101, so a
                // topping row with position 5 sorts at 106.
                lines[i].Position = m;
                // Steps to the line after the supreme, so it is handled below as the section's
                // first topping.
                ++i;
            } else {
                supreme = toppings == 1 ? QStringLiteral(".SINGLETOP") : QStringLiteral(".MULTITOP");
                indent.clear();
            }
            if (!supreme.isEmpty())
                m += 100;
            current = filtered(&supreme);
            // A supreme on the last line leaves no topping to place.
            if (i >= lines.size())
                break;
        }
        ProductionLine& line = lines[i];
        const auto row = std::find_if(
            current.begin(), current.end(), [&](const ProductionRow* r) { return r->toppingCode == line.Product; });
        if (row != current.end()) {
            // Zero for "no" modifiers and for unknown portion codes, which keep their entered text
            // apart from the indent.
            if (line.PortionSize != 0) {
                setDescription(line, indent + PortionCode(line.ReceiptDescription) + u' ' + (*row)->description);
                line.Measurement = measurementOf((*row)->measurement);
            }
            line.Position = m + (*row)->position;
        } else {
            setDescription(line, line.ReceiptDescription.trimmed());
        }
    }

    std::stable_sort(lines.begin(), lines.end(),
        [](const ProductionLine& a, const ProductionLine& b) { return a.Position < b.Position; });
    for (const ProductionLine& line : lines) {
        const QString description = StripAddPrefix(line.ReceiptDescription);
        if (line.Measurement != 0 && line.PortionSize != 0) {
            // Example: measurement 2, divisor 2 and multiple 1 give "1.000", shown with the
            // regional separator. leftJustified pads the value but never cuts it.
            QString amount = QString::number(line.Measurement / line.PortionSize * line.MultiplePortion, 'f', 3);
            amount.replace(u'.', formatSettings().decimalSeparator);
            out << description.leftJustified(20) + u' ' + amount.leftJustified(3);
        } else {
            out << description;
        }
    }
}
