/*
 * Turns one order into the rows of the box-label table, one row per order item whose product
 * prints its box label on the chosen box printer. BuildBoxLabelData reads the order once and
 * copies its fields into every row, then walks the order's items in line order. An item's
 * ingredient lines that follow it are folded into that item's row as one comma-separated text.
 * Labels are numbered by a running sum of the rounded quantities, and the final sum is written to
 * every row as the total.
 */
#include "reports/ReportCore.h"
#include "reports/ReportParam.h"

#include <cmath>

namespace
{

// Numbers descend, so LIMIT 1 picks the highest-numbered order with the bound status, the most
// recent one.
const QString kLatestOpenOrder
    = QStringLiteral("SELECT \"Number\" FROM \"Order\" WHERE \"Status\" = ? ORDER BY \"Number\" DESC LIMIT 1");
// readOrder reads these columns by position, so a column added or moved here must be matched
// there.
const QString kOrder = QStringLiteral(
    "SELECT \"Customer Code\", \"Order Date\", \"Business Day\", \"Daily Order Sequence\", \"Server\", "
    "\"Customer Name\", \"Street 1\", \"Street 2\", \"City\", \"State\", \"Zip Code\", \"Phone\", \"Contact\", "
    "\"Service Type\", \"Total Amount\", \"Time Promised\", \"Cross Street\", \"Address Zone\", "
    "\"Driving Instructions\", \"Pay Type\", \"Time Ordered\", \"Payment Status\", \"Comment\", \"Points Earned\" "
    "FROM \"Order\" WHERE \"Number\" = ?");
// Line order keeps each ingredient line right after the item it belongs to, which the label loop
// relies on; the item number breaks ties.
const QString kOrderItems = QStringLiteral(
    "SELECT \"Number\", \"Receipt Description\", \"Group Leader\", \"Tab Number\", \"Menu ID\", \"Product\", "
    "\"Prep Printed\", \"Send Status\", \"Quantity\", \"Type\", \"Amount\", \"Category\", \"Portion Size\", "
    "\"Portion ID\", \"Is Refund Item\" FROM \"OrderItems\" WHERE \"Order Number\" = ? "
    "ORDER BY \"Line Order\", \"Number\"");
const QString kProductBoxLabel = QStringLiteral("SELECT \"Box Label\" FROM \"Product\" WHERE \"Code\" = ?");

// Columns of kOrderItems.
enum Item {
    // Each value is a column index by position, so these must stay in the order of the SELECT
    // list.
    ItemNumber,
    ItemDescription,
    ItemGroupLeader,
    ItemTabNumber,
    ItemMenuId,
    ItemProduct,
    ItemPrepPrinted,
    ItemSendStatus,
    ItemQuantity,
    ItemType,
    ItemAmount,
    ItemCategory,
    ItemPortionSize,
    ItemPortionId,
    ItemIsRefund,
};

// Money goes into the table as its storage text, and a database NULL stays a null QVariant instead
// of becoming an amount; date and dateTime below keep NULL the same way.
QVariant money(const DbQuery& q, int column)
{
    return q.isNull(column) ? QVariant() : QVariant(q.money(column).toStorageString());
}
QVariant date(const DbQuery& q, int column)
{
    return q.isNull(column) ? QVariant() : QVariant(q.date(column));
}
QVariant dateTime(const DbQuery& q, int column)
{
    return q.isNull(column) ? QVariant() : QVariant(q.dateTime(column));
}

// The order's own fields of a label row, by name.
struct OrderFields {
    QVariantHash values;
};

// Reads the columns kOrder selects by position and stores them under the names the label table
// uses; Number is left out here and written per row later.
OrderFields readOrder(const DbQuery& q)
{
    OrderFields o;
    QVariantHash& v = o.values;
    v[QStringLiteral("Customer Code")] = q.value(0);
    v[QStringLiteral("Order Date")] = date(q, 1);
    v[QStringLiteral("Business Day")] = date(q, 2);
    v[QStringLiteral("Daily Order Sequence")] = q.value(3);
    v[QStringLiteral("Server")] = q.value(4);
    v[QStringLiteral("Customer Name")] = q.value(5);
    v[QStringLiteral("Street 1")] = q.value(6);
    v[QStringLiteral("Street 2")] = q.value(7);
    v[QStringLiteral("City")] = q.value(8);
    v[QStringLiteral("State")] = q.value(9);
    v[QStringLiteral("Zip Code")] = q.value(10);
    v[QStringLiteral("Phone")] = q.value(11);
    v[QStringLiteral("Contact")] = q.value(12);
    v[QStringLiteral("Service Type")] = q.value(13);
    v[QStringLiteral("Total Amount")] = money(q, 14);
    v[QStringLiteral("Time Promised")] = dateTime(q, 15);
    v[QStringLiteral("Cross Street")] = q.value(16);
    v[QStringLiteral("Address Zone")] = q.value(17);
    v[QStringLiteral("Driving Instructions")] = q.value(18);
    v[QStringLiteral("Pay Type")] = q.value(19);
    v[QStringLiteral("Time Ordered")] = dateTime(q, 20);
    v[QStringLiteral("Payment Status")] = q.value(21);
    v[QStringLiteral("Comment")] = q.value(22);
    v[QStringLiteral("Points Earned")] = q.value(23);
    return o;
}

} // namespace

// The label table's columns. Fields BuildBoxLabelData does not write, such as Ingredients before
// any ingredient line, stay empty.
const QStringList& boxLabelFields()
{
    static const QStringList fields = { QStringLiteral("Number"), QStringLiteral("Customer Code"),
        QStringLiteral("Order Date"), QStringLiteral("Business Day"), QStringLiteral("Daily Order Sequence"),
        QStringLiteral("Server"), QStringLiteral("Customer Name"), QStringLiteral("Street 1"),
        QStringLiteral("Street 2"), QStringLiteral("City"), QStringLiteral("State"), QStringLiteral("Zip Code"),
        QStringLiteral("Phone"), QStringLiteral("Contact"), QStringLiteral("Service Type"),
        QStringLiteral("Total Amount"), QStringLiteral("Time Promised"), QStringLiteral("Receipt Description"),
        QStringLiteral("Ingredients"), QStringLiteral("Label Number"), QStringLiteral("Total Labels"),
        QStringLiteral("Quantity"), QStringLiteral("Cross Street"), QStringLiteral("Address Zone"),
        QStringLiteral("Driving Instructions"), QStringLiteral("Send Status"), QStringLiteral("OrderItemNumber"),
        QStringLiteral("Pay Type"), QStringLiteral("Time Ordered"), QStringLiteral("Payment Status"),
        QStringLiteral("Comment"), QStringLiteral("Points Earned"), QStringLiteral("Item Amount"),
        QStringLiteral("Category"), QStringLiteral("Portion Size"), QStringLiteral("Portion ID") };
    return fields;
}

void TformReportCore::BuildBoxLabelData(const TReportParam* params)
{
    // Fields are set, the table opened and emptied on every call, so rows of an earlier order
    // never survive into this one, even when the call returns early.
    mtbBoxLabelData.setFields(boxLabelFields());
    mtbBoxLabelData.open();
    mtbBoxLabelData.empty();
    const Database& db = m_app;

    int orderNumber = 0;
    int boxPrinter = 0;
    bool reprint = false;
    // With params of fewer than two entries all three keep their zero start: order 0, box printer
    // 0, no reprint.
    if (params) {
        if (params->size() >= 2) {
            orderNumber = params->GetValueAsInteger(QStringLiteral("Number"));
            boxPrinter = params->GetValueAsInteger(QStringLiteral("Box Printer"));
            reprint = params->GetValueAsBoolean(QStringLiteral("Box Printed"));
        }
    } else {
        // The most recent open order; with none open there is nothing to label
        // (never the oldest order of all).
        DbQuery latest(db, kLatestOpenOrder);
        latest.bind(QStringLiteral("Open")).exec();
        if (!latest.next())
            return;
        orderNumber = int(latest.integer(0));
        boxPrinter = 1;
    }

    DbQuery order(db, kOrder);
    order.bind(orderNumber).exec();
    // An order number that does not exist leaves the table empty.
    if (!order.next())
        return;
    const OrderFields orderFields = readOrder(order);
    order.finish();

    DbQuery items(db, kOrderItems);
    items.bind(orderNumber).exec();
    qint64 labelCount = 0;
    int currentBoxLabel = 0;
    // The label row of the item the following ingredient lines belong to;
    // -1 when that item got no row, so its ingredients go nowhere.
    qint64 ownRow = -1;
    while (items.next()) {
        const bool groupLeader = items.boolean(ItemGroupLeader);
        const qint64 tab = items.integer(ItemTabNumber);
        // A line that is neither a group leader nor on a tab counts as an ingredient of the item
        // before it.
        const bool ingredient = !groupLeader && tab == 0;
        // Each non-ingredient line clears the owner before any of the skips below, so a skipped
        // item's ingredients are dropped rather than added to an earlier item's label.
        if (!ingredient)
            ownRow = -1;
        // Lines already sent to prep are left out unless this is a reprint, and the test runs on
        // ingredient lines too.
        if (!reprint && items.boolean(ItemPrepPrinted))
            continue;
        // These group leaders and refund lines get no label; as non-ingredients they have already
        // cleared the owner.
        if (groupLeader && items.integer(ItemMenuId) == -7 && tab == 0)
            continue;
        if (groupLeader && items.text(ItemType) == u"Z")
            continue;
        if (items.boolean(ItemIsRefund))
            continue;
        // An ingredient is kept only when its owner got a row. The first line is taken as it is
        // and later ones are trimmed and joined by a comma, so "Cheese" then " Onion" gives
        // "Cheese, Onion".
        if (ingredient) {
            if (ownRow < 0 || currentBoxLabel != boxPrinter)
                continue;
            const QString ingredients = mtbBoxLabelData.value(ownRow, QStringLiteral("Ingredients")).toString();
            const QString line = items.text(ItemDescription);
            mtbBoxLabelData.setValue(ownRow, QStringLiteral("Ingredients"),
                ingredients.isEmpty() ? line : ingredients + QStringLiteral(", ") + line.trimmed());
            continue;
        }

        DbQuery product(db, kProductBoxLabel);
        product.bind(items.text(ItemProduct)).exec();
        // A product with no row gives box label 1, so an unknown product prints on box printer 1.
        currentBoxLabel = product.next() ? int(product.integer(0)) : 1;
        if (currentBoxLabel != boxPrinter)
            continue;

        // Halves go to the even number, as the suite's rounding does.
        const qint64 quantity = qint64(std::nearbyint(items.value(ItemQuantity).toDouble()));
        // Label Number is the running total after this item: quantities 2 then 3 give label
        // numbers 2 and 5, and Total Labels 5 on both rows.
        labelCount += quantity;
        const std::size_t row = mtbBoxLabelData.append();
        for (auto it = orderFields.values.begin(); it != orderFields.values.end(); ++it)
            mtbBoxLabelData.setValue(row, it.key(), it.value());
        mtbBoxLabelData.setValue(row, QStringLiteral("Number"), orderNumber);
        mtbBoxLabelData.setValue(row, QStringLiteral("Receipt Description"), items.value(ItemDescription));
        mtbBoxLabelData.setValue(row, QStringLiteral("Label Number"), labelCount);
        mtbBoxLabelData.setValue(row, QStringLiteral("Quantity"), quantity);
        mtbBoxLabelData.setValue(row, QStringLiteral("Send Status"), items.value(ItemSendStatus));
        mtbBoxLabelData.setValue(row, QStringLiteral("OrderItemNumber"), items.value(ItemNumber));
        mtbBoxLabelData.setValue(row, QStringLiteral("Item Amount"), money(items, ItemAmount));
        mtbBoxLabelData.setValue(row, QStringLiteral("Category"), items.value(ItemCategory));
        mtbBoxLabelData.setValue(row, QStringLiteral("Portion Size"), items.value(ItemPortionSize));
        mtbBoxLabelData.setValue(row, QStringLiteral("Portion ID"), items.value(ItemPortionId));
        ownRow = qint64(row);
    }
    // Total Labels is written only after the last item, since the sum is known only then.
    for (std::size_t row = 0; row < mtbBoxLabelData.rowCount(); ++row)
        mtbBoxLabelData.setValue(row, QStringLiteral("Total Labels"), labelCount);
}
