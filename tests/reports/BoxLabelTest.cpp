#include "reports/ReportCore.h"
#include "reports/ReportParam.h"
#include "support/DataModuleTest.h"
#include "support/PdfText.h"

#include <QTemporaryDir>

namespace
{

class BoxLabelTest : public DataModuleTest
{
protected:
    struct Item {
        const char* product;
        const char* description;
        bool groupLeader = true;
        double quantity = 1;
        bool prepPrinted = false;
        int menuId = 0;
        int tab = 0;
        const char* type = "P";
        bool refund = false;
    };

    int addOrder(const char* customer, const char* status)
    {
        DbQuery insert(data(),
            QStringLiteral("INSERT INTO \"Order\" (\"Customer Name\", \"Status\", \"Total Amount\", \"Time Promised\", "
                           "\"Business Day\") VALUES (?, ?, ?, ?, ?) RETURNING \"Number\""));
        insert.bind(QString::fromUtf8(customer)).bind(QString::fromUtf8(status)).bind(Money::fromCents(2450));
        insert.bind(db::naive(QDate(2025, 3, 14), QTime(18, 30))).bind(QDate(2025, 3, 14)).exec();
        EXPECT_TRUE(insert.next());
        return int(insert.integer(0));
    }
    void addItems(int order, std::initializer_list<Item> items)
    {
        int line = 0;
        for (const Item& i : items) {
            const auto b = [this](bool v) { return data().dialect().boolValue(v); };
            exec(QStringLiteral("INSERT INTO \"OrderItems\" (\"Order Number\", \"Line Order\", \"Product\", "
                                "\"Receipt Description\", \"Group Leader\", \"Quantity\", \"Prep Printed\", "
                                "\"Menu ID\", \"Tab Number\", \"Type\", \"Is Refund Item\", \"Amount\") "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { order, ++line, QString::fromUtf8(i.product), QString::fromUtf8(i.description), b(i.groupLeader),
                    i.quantity, b(i.prepPrinted), i.menuId, i.tab, QString::fromUtf8(i.type), b(i.refund),
                    data().dialect().moneyValue(Money::fromCents(line * 100)) });
        }
    }
    void addProduct(const char* code, int boxLabel)
    {
        exec(QStringLiteral("INSERT INTO \"Product\" (\"Code\", \"Box Label\") VALUES (?, ?)"),
            { QString::fromUtf8(code), boxLabel });
    }
    static TReportParam params(int order, int boxPrinter, bool reprint)
    {
        TReportParam p;
        p.AddCriteria(QString(), QStringLiteral("Number"), QString(), ctEqual, QString::number(order), false);
        p.AddCriteria(QString(), QStringLiteral("Box Printer"), QString(), ctEqual, QString::number(boxPrinter), false);
        p.AddCriteria(QString(), QStringLiteral("Box Printed"), QString(), ctEqual,
            reprint ? QStringLiteral("True") : QStringLiteral("F"), false);
        return p;
    }
    // Description, ingredients, label number, total labels and quantity of each row.
    static QStringList rows(const MemoryTable& table)
    {
        QStringList out;
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            QStringList fields;
            for (const char* field :
                { "Receipt Description", "Ingredients", "Label Number", "Total Labels", "Quantity" })
                fields << table.value(r, QString::fromUtf8(field)).toString();
            out << fields.join(u'|');
        }
        return out;
    }

    // Pizza with two ingredients, a drink for the other box printer with its
    // own ingredient, two subs, then an item already printed and the lines
    // that are never labels.
    int typicalOrder()
    {
        addProduct("PIZ", 1);
        addProduct("DRK", 2);
        addProduct("SUB", 1);
        const int order = addOrder("Ann Lee", "Open");
        addItems(order,
            { { "PIZ", "Large Pizza" }, { "CHS", "Extra Cheese", false }, { "OLV", " Olives ", false },
                { "DRK", "Cola" }, { "ICE", "No Ice", false }, { "SUB", "Italian Sub", true, 2 },
                { "ZZZ", "Salad", true, 1, true }, { "MAY", "Mayo", false },
                { "REF", "Refund", true, 1, false, 0, 0, "P", true }, { "ZED", "Discount", true, 1, false, 0, 0, "Z" },
                { "SEP", "Separator", true, 1, false, -7 } });
        return order;
    }

    QTemporaryDir m_dir;
};

TEST_P(BoxLabelTest, OrderGivesOneRowPerItemWithCumulativeLabelNumbersAndItsOwnIngredients)
{
    const int order = typicalOrder();
    TformReportCore form({ system(), data() });
    const TReportParam p = params(order, 1, false);
    form.BuildBoxLabelData(&p);

    EXPECT_EQ(rows(form.mtbBoxLabelData),
        QStringList({ QStringLiteral("Large Pizza|Extra Cheese, Olives|1|3|1"), QStringLiteral("Italian Sub||3|3|2") }))
        << "the drink's ingredient and the printed salad's ingredient join no other row";
    ASSERT_EQ(form.mtbBoxLabelData.fields(), boxLabelFields());
    EXPECT_EQ(form.mtbBoxLabelData.fields().size(), 36);
    const MemoryTable& t = form.mtbBoxLabelData;
    EXPECT_EQ(t.value(0, QStringLiteral("Number")).toInt(), order);
    EXPECT_EQ(t.value(1, QStringLiteral("Customer Name")).toString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(readMoney(t.value(1, QStringLiteral("Total Amount"))), Money::fromCents(2450));
    EXPECT_EQ(readMoney(t.value(1, QStringLiteral("Item Amount"))), Money::fromCents(600));
    EXPECT_EQ(t.value(0, QStringLiteral("Time Promised")).toDateTime(), db::naive(QDate(2025, 3, 14), QTime(18, 30)));
    EXPECT_EQ(t.value(0, QStringLiteral("Business Day")).toDate(), QDate(2025, 3, 14));
    EXPECT_NE(t.value(0, QStringLiteral("OrderItemNumber")), t.value(1, QStringLiteral("OrderItemNumber")));

    const TReportParam drinks = params(order, 2, false);
    form.BuildBoxLabelData(&drinks);
    EXPECT_EQ(rows(form.mtbBoxLabelData), QStringList { QStringLiteral("Cola|No Ice|1|1|1") });

    const TReportParam reprint = params(order, 1, true);
    form.BuildBoxLabelData(&reprint);
    EXPECT_EQ(rows(form.mtbBoxLabelData),
        QStringList({ QStringLiteral("Large Pizza|Extra Cheese, Olives|1|4|1"), QStringLiteral("Italian Sub||3|4|2"),
            QStringLiteral("Salad|Mayo|4|4|1") }))
        << "a product missing from Product counts as box label 1";
}

TEST_P(BoxLabelTest, QuantitiesRoundHalvesToEven)
{
    addProduct("A", 1);
    const int order = addOrder("Bo", "Open");
    addItems(order, { { "A", "Half", true, 2.5 }, { "A", "More", true, 3.5 }, { "A", "Few", true, 0.4 } });
    TformReportCore form({ system(), data() });
    const TReportParam p = params(order, 1, false);
    form.BuildBoxLabelData(&p);
    EXPECT_EQ(rows(form.mtbBoxLabelData),
        QStringList({ QStringLiteral("Half||2|6|2"), QStringLiteral("More||6|6|4"), QStringLiteral("Few||6|6|0") }));
}

TEST_P(BoxLabelTest, WithoutCriteriaTheLatestOpenOrderIsLabelledAndNoOpenOrderGivesNone)
{
    addProduct("A", 1);
    const int oldest = addOrder("Old", "Closed");
    addItems(oldest, { { "A", "Old item" } });
    const int open = addOrder("Open one", "Open");
    addItems(open, { { "A", "Open item" } });
    const int latestClosed = addOrder("New", "Closed");
    addItems(latestClosed, { { "A", "Closed item" } });

    TformReportCore form({ system(), data() });
    form.BuildBoxLabelData(nullptr);
    EXPECT_EQ(rows(form.mtbBoxLabelData), QStringList { QStringLiteral("Open item||1|1|1") });

    exec(QStringLiteral("UPDATE \"Order\" SET \"Status\" = 'Closed'"));
    form.BuildBoxLabelData(nullptr);
    EXPECT_TRUE(form.mtbBoxLabelData.isActive());
    EXPECT_EQ(form.mtbBoxLabelData.rowCount(), 0u) << "never the oldest order's labels";

    TReportParam one;
    one.AddCriteria(QString(), QStringLiteral("Number"), QString(), ctEqual, QString::number(open), false);
    form.BuildBoxLabelData(&one);
    EXPECT_EQ(form.mtbBoxLabelData.rowCount(), 0u) << "one line is too few to name an order";
    const TReportParam missing = params(open + 100, 1, false);
    form.BuildBoxLabelData(&missing);
    EXPECT_EQ(form.mtbBoxLabelData.rowCount(), 0u);
}

TEST_P(BoxLabelTest, BoxLabelTemplatePrintsTheLabelsAndTakesTheCriteriaAsParameters)
{
    const int order = typicalOrder();
    DbQuery insert(system(),
        QStringLiteral("INSERT INTO \"ReportItem\" (\"Folder Number\", \"Name\", \"Item Type\", \"Template\") "
                       "VALUES (1, 'Box Labels', 1, ?) RETURNING \"Number\""));
    insert
        .bind(QStringLiteral(
            "<report pipeline=\"BoxLabelData\"><page width=\"80\" height=\"auto\"/><data>"
            "<pipeline name=\"BoxLabelData\" memory=\"true\"><field name=\"Customer Name\"/>"
            "<field name=\"Receipt Description\"/><field name=\"Label Number\" type=\"integer\"/>"
            "<field name=\"Total Labels\" type=\"integer\"/></pipeline></data>"
            "<detail height=\"8\"><text x=\"0\" y=\"0\" width=\"75\" height=\"8\" "
            "expr=\"[Customer Name] + ': ' + [Receipt Description] + ' ' + [Label Number] + '/' + [Total Labels]\"/>"
            "</detail></report>"))
        .exec();
    ASSERT_TRUE(insert.next());
    const int report = int(insert.integer(0));
    const TReportParam p = params(order, 1, false);
    const QString pdf = m_dir.filePath(QStringLiteral("labels.pdf"));
    ASSERT_TRUE(PrintReportByID(report, pdf, &p));
    QStringList lines;
    for (const QString& line : pdfText(pdf).split(u'\n')) {
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    }
    EXPECT_EQ(
        lines, QStringList({ QStringLiteral("Ann Lee: Large Pizza 1/3"), QStringLiteral("Ann Lee: Italian Sub 3/3") }));
}

CVN_DB_TEST_SUITE(BoxLabelTest);

} // namespace
