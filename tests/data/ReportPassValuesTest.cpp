/*
 * Tests report pass values held by a TDataModuleMain, the text helpers for modifier descriptions,
 * and GetProductionList, which turns the lines after a pizza's group-leader line into the list
 * printed for production. In these tests pass values behave as name=value text looked up
 * regardless of case. The production fixture writes order lines into OrderItems and recipe rows
 * into ProductionTemp; with recipe rows for the pizza, the list needs a crust among the modifiers
 * and prints each topping's recipe text with its measurement, while without recipe rows the
 * modifiers are printed as cleaned-up text.
 */
#include "support/DataModuleTest.h"

#include "format/NumberText.h"

namespace
{

TEST(ReportPassValuesTest, FirstNameMatchingRegardlessOfCaseGivesTheTextAfterTheFirstEquals)
{
    // No database fixture is needed for pass values or for the text helpers below.
    TDataModuleMain dm;
    EXPECT_EQ(dm.GetReportPassValue(QStringLiteral("Shift")), QString()) << "nothing set yet";
    dm.SetReportPassValue(QStringLiteral("Shift"), QStringLiteral("Day"));
    // A second entry for the same name in another case does not replace the first: the first match
    // wins.
    dm.SetReportPassValue(QStringLiteral("shift"), QStringLiteral("Night"));
    dm.SetReportPassValue(QString(), QStringLiteral("Orphan"));
    dm.SetReportPassValue(QStringLiteral("Formula"), QStringLiteral("a=b"));
    // Behaves as Key=Part=x, split at its first equals sign: Key matches and gives Part=x, and
    // Key=Part matches nothing.
    dm.SetReportPassValue(QStringLiteral("Key=Part"), QStringLiteral("x"));

    EXPECT_EQ(dm.GetReportPassValue(QStringLiteral("SHIFT")), QStringLiteral("Day"));
    EXPECT_EQ(dm.GetReportPassValue(QString()), QString()) << "a line beginning with = is never matched";
    EXPECT_EQ(dm.GetReportPassValue(QStringLiteral("Formula")), QStringLiteral("a=b"));
    EXPECT_EQ(dm.GetReportPassValue(QStringLiteral("Key")), QStringLiteral("Part=x"));
    EXPECT_EQ(dm.GetReportPassValue(QStringLiteral("Key=Part")), QString());

    dm.ClearReportPassValues();
    EXPECT_EQ(dm.GetReportPassValue(QStringLiteral("Shift")), QString());
}

TEST(ProductionRoutinesTest, PrefixesNoModifiersAndPortionCodes)
{
    // Only the first case-sensitive "Add " is removed, even after leading text, so add Ham stays
    // as it is.
    EXPECT_EQ(StripAddPrefix(QStringLiteral("Add Onions")), QStringLiteral("Onions"));
    EXPECT_EQ(StripAddPrefix(QStringLiteral("  -Add Add Ham")), QStringLiteral("  -Add Ham"));
    EXPECT_EQ(StripAddPrefix(QStringLiteral("add Ham")), QStringLiteral("add Ham"));

    // A leading -No, after any spaces, marks a no-modifier; Nothing fails even though it starts
    // with No.
    EXPECT_TRUE(IsNoModifier(QStringLiteral("-No Onions")));
    EXPECT_TRUE(IsNoModifier(QStringLiteral("  -No Cheese please")));
    EXPECT_FALSE(IsNoModifier(QStringLiteral("Onions, No Salt"))) << "its first ten characters end in No";
    EXPECT_FALSE(IsNoModifier(QStringLiteral("Nothing")));

    // A code may follow leading spaces and one dash; two dashes, a lowercase letter or no code at
    // all give an empty result.
    const std::pair<const char*, const char*> portions[] = {
        { " -H1 Pepperoni", "H1" },
        { "Q4 Ham", "Q4" },
        { "--T2 x", "" },
        { "Pepperoni", "" },
        { "1.5 oz Ham", "" }, // "1." stands inside the code list but is no code
        { "h1 Ham", "" },
        { "", "" },
    };
    for (const auto& [text, code] : portions)
        EXPECT_EQ(PortionCode(QString::fromUtf8(text)), QString::fromUtf8(code)) << text;
}

class ProductionListTest : public DataModuleTest
{
protected:
    // One OrderItems row; the defaults give a line on tab 0 with portion size 0 and multiple 1
    // that is no group leader.
    struct Line {
        int lineOrder;
        const char* product;
        const char* description;
        int portionSize = 0;
        int multiple = 1;
        bool groupLeader = false;
        int tab = 0;
    };
    void addLines(int order, std::initializer_list<Line> lines)
    {
        for (const Line& l : lines) {
            exec(QStringLiteral("INSERT INTO \"OrderItems\" (\"Order Number\", \"Line Order\", \"Product\", "
                                "\"Receipt Description\", \"Portion Size\", \"Multiple Portion\", \"Group Leader\", "
                                "\"Tab Number\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                { order, l.lineOrder, QString::fromUtf8(l.product), QString::fromUtf8(l.description), l.portionSize,
                    l.multiple, data().dialect().boolValue(l.groupLeader), l.tab });
        }
    }
    void addProduction(const char* pizza, const char* crust, const char* supreme, const char* topping, bool isTopping,
        const char* description, const char* measurement, int position)
    {
        exec(QStringLiteral("INSERT INTO \"ProductionTemp\" (\"Pizza Code\", \"Crust Code\", \"Supreme Code\", "
                            "\"Topping Code\", \"Is Topping\", \"Description\", \"Measurement\", \"Position\") "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            { QString::fromUtf8(pizza), QString::fromUtf8(crust), QString::fromUtf8(supreme),
                QString::fromUtf8(topping), data().dialect().boolValue(isTopping), QString::fromUtf8(description),
                QString::fromUtf8(measurement), position });
    }
    QStringList list(int order, int line)
    {
        // The list is seeded with "left over" so a test can tell a list left untouched from one
        // that was cleared.
        QStringList out { QStringLiteral("left over") };
        dm().GetProductionList(order, line, &out);
        return out;
    }
};

TEST_P(ProductionListTest, NothingIsDoneWithoutOrderLineOrList)
{
    addLines(7, { { 1, "P1", "Large Pizza", 0, 1, true } });
    EXPECT_EQ(list(7, 0), QStringList { QStringLiteral("left over") });
    EXPECT_EQ(list(0, 1), QStringList { QStringLiteral("left over") });
    // A null list must be accepted without failing.
    dm().GetProductionList(7, 1, nullptr);
    EXPECT_EQ(list(7, 2), QStringList()) << "a line the order lacks: cleared, nothing added";
}

TEST_P(ProductionListTest, WithoutProductionRowsTheModifiersAreListedInOrderWithinTheOrder)
{
    addLines(7,
        { { 1, "P1", "Large Pizza", 0, 1, true }, { 2, "ONI", "Add Onions" }, { 3, "OLV", "-No Olives" },
            { 4, "HAM", "Ham, Add Extra" } });
    // The next order's first line is no group leader: the walk must still stop at the order's end.
    addLines(8, { { 1, "PEP", "Stray Pepperoni" } });
    addLines(7, { { 5, "P2", "Small Pizza", 0, 1, true }, { 6, "MUS", "Mushrooms" } });

    EXPECT_EQ(list(7, 1),
        QStringList({ QStringLiteral("Onions"), QStringLiteral("-NO OLIVES"), QStringLiteral("Ham, Extra") }));
    EXPECT_EQ(list(7, 5), QStringList { QStringLiteral("Mushrooms") });
}

TEST_P(ProductionListTest, NoCrustAmongTheModifiersGivesAnEmptyList)
{
    addLines(7, { { 1, "P1", "Large Pizza", 0, 1, true }, { 2, "PEP", "Pepperoni" } });
    addProduction("P1", "THIN", ".SINGLETOP", "PEP", true, "Pepperoni slices", "3", 1);
    // Recipe rows exist for P1, but the modifiers name no crust, so nothing at all is listed.
    EXPECT_EQ(list(7, 1), QStringList());
}

TEST_P(ProductionListTest, HalfPortionToppingPrintsItsShareAndNoModifiersPrintAlone)
{
    // A crust code with a quote: the look-ups are bound, never pasted into a filter.
    addLines(7,
        { { 1, "P1", "Large Pizza", 0, 1, true }, { 2, "TH'IN", " Thin Crust " }, { 3, "PEP", "H1 Pepperoni", 1, 1 },
            { 4, "ONI", "No Onions", 0, 1 } });
    // This row is for the PAN crust, which the order does not have, so it is not used.
    addProduction("P1", "PAN", ".SINGLETOP", "PEP", true, "Pepperoni (pan)", "4", 5);
    addProduction("P1", "TH'IN", ".SINGLETOP", "PEP", true, "Pepperoni slices", "3", 5);
    addProduction("P1", "TH'IN", ".SINGLETOP", "ONI", false, "Onion", "2", 3);

    // The crust prints its description trimmed; the H1 pepperoni prints its recipe text with half
    // of measurement 3, giving 1.500; the no-onions line, not a topping, prints upper-cased on its
    // own.
    EXPECT_EQ(list(7, 1),
        QStringList({ QStringLiteral("Thin Crust"), QStringLiteral("H1 Pepperoni slices  1.500"),
            QStringLiteral("NO ONIONS") }));
}

TEST_P(ProductionListTest, SupremeHeadsItsIndentedToppings)
{
    addLines(7,
        { { 1, "P1", "Large Pizza", 0, 1, true }, { 2, "THIN", "Thin Crust" }, { 3, "SUP", "Supreme" },
            { 4, "PEP", "  -Pepperoni", 0, 1 }, { 5, "MUS", "  -Add Mushroom", 3, 2 }, { 6, "X", "Cut in 8" } });
    addProduction("P1", "THIN", "SUP", "MUS", true, "Mushroom", "1.5", 2);
    addProduction("P1", "THIN", "SUP", "PEP", true, "Pepperoni", "2", 1);

    // The supreme line is marked ***> and its dash-indented toppings print their recipe text
    // padded to a column with three decimals; Cut in 8 has no recipe row and prints as typed.
    EXPECT_EQ(list(7, 1),
        QStringList(
            { QStringLiteral("Thin Crust"), QStringLiteral("***>Supreme"), QStringLiteral("   Pepperoni         2.000"),
                QStringLiteral("   Mushroom          1.000"), QStringLiteral("Cut in 8") }));
}

TEST_P(ProductionListTest, MeasurementThatIsNoNumberRaises)
{
    addLines(7, { { 1, "P1", "Large Pizza", 0, 1, true }, { 2, "THIN", "Thin" }, { 3, "PEP", "Pepperoni" } });
    addProduction("P1", "THIN", ".SINGLETOP", "PEP", true, "Pepperoni", "lots", 1);
    QStringList out;
    // A measurement that is not a number raises ConvertError instead of being printed.
    EXPECT_THROW(dm().GetProductionList(7, 1, &out), ConvertError);
}

CVN_DB_TEST_SUITE(ProductionListTest);

} // namespace
