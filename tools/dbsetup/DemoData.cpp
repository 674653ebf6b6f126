/*
 * Seeds a demo restaurant into a data database and a system database. loadDemoData first compares
 * the staff codes already present with the demo's. An exact match returns at once, and any other
 * non-empty set throws, so a second run changes nothing and other data is left untouched.
 * Otherwise it stores the time receipt report in the system database in a transaction of its own.
 * Then, in one transaction on the data database, it inserts staff, groups with their denied
 * permissions, program options, service types, two weeks of closed orders and a week of schedule.
 * Every date counts from the Monday of the given day's week.
 */
#include "dbsetup/DemoData.h"

#include "dbsetup/Schema.h"
#include "dbsetup/TimeReceiptTemplate.h"

#include <QSet>

namespace
{

// The fields follow DemoStaff's order: code, PIN, first name, last name, security group, status,
// and three titles, where "" means no title. The group numbers are those of kGroups. Only Full
// Time and Part Time rows get schedule items.
const std::vector<DemoStaff> kStaff = {
    { "100", "1234", "Maria", "Lopez", 1, "Full Time", { "Manager", "", "" } },
    { "101", "1111", "James", "Carter", 3, "Full Time", { "Cook", "", "Host" } },
    { "102", "2222", "Aisha", "Khan", 3, "Part Time", { "Server", "Bartender", "" } },
    { "103", "3333", "Tom", "Becker", 3, "Part Time", { "Host", "", "" } },
    { "104", "5555", "Sam", "Okafor", 2, "Full Time", { "Server", "", "" } },
    { "105", "4444", "Lee", "Wong", 3, "Former Employee", { "Dishwasher", "", "" } },
    { "106", "6666", "Nina", "Petrova", 3, "Inactive", { "Server", "", "" } },
    // Logs in with her employee card.
    { "107", "1234567890123456", "Rosa", "Diaz", 2, "Full Time", { "Server", "", "" } },
};

// server and driver hold staff codes from kStaff.
struct DemoOrder {
    const char* customer;
    const char* serviceType;
    const char* server;
    // Empty for an order that is no delivery.
    const char* driver;
    qint64 totalCents;
    qint64 tipCents;
};

// A day's closed orders: dine-in is allocated for tips, take-out and
// delivery are not.
const std::vector<DemoOrder> kOrders = {
    { "Table 4", "Dine In", "102", "", 8640, 1200 },
    { "Walk-in", "Take Out", "102", "", 2450, 200 },
    { "Table 9", "Dine In", "104", "", 12000, 600 },
    { "R. Diaz", "Delivery", "100", "104", 4000, 500 },
};

// Each entry in denied becomes one Permissions row for the group.
struct Group {
    int number;
    const char* description;
    std::vector<int> denied;
};

// Permissions rows deny; the administrator group has none.
const std::vector<Group> kGroups = {
    { 1, "Administrator", {} },
    { 2, "Shift Lead", { 64 } },
    { 3, "Staff", { 73, 22, 64 } },
};

// The date is stored as the text of its day count; 'f' with 0 decimals prints a whole number with
// no exponent.
QString dayCountText(const QDate& day)
{
    return QString::number(dateTimeToDayCount(db::naive(day)), 'f', 0);
}

// The time receipt in the "Time Clock" folder, stored once; its number.
int storeTimeReceipt(const Database& system)
{
    // The folder row is renamed when the UPDATE reports success and inserted as folder 1 when it
    // does not.
    WriteTransaction tx(system);
    if (!system.execute(QStringLiteral("UPDATE \"ReportFolder\" SET \"Name\" = ? WHERE \"Number\" = ?"),
            { QStringLiteral("Time Clock"), 1 }))
        system.execute(QStringLiteral("INSERT INTO \"ReportFolder\" (\"Number\", \"Name\") VALUES (?, ?)"),
            { 1, QStringLiteral("Time Clock") });
    // Looks for a time receipt in folder 1, with item type 1, ignoring case in the name. When
    // several match, the lowest number is taken. This makes repeated runs reuse one report instead
    // of adding copies.
    DbQuery existing(system,
        QStringLiteral("SELECT \"Number\" FROM \"ReportItem\" WHERE \"Folder Number\" = ? AND \"Item Type\" = ? "
                       "AND lower(\"Name\") = lower(?) ORDER BY \"Number\""));
    existing.bind(1).bind(1).bind(kTimeReceiptName).exec();
    int number = 0;
    if (existing.next()) {
        number = int(existing.integer(0));
    } else {
        const QString xml = timeReceiptTemplate();
        const QDateTime now = system.serverDateTime();
        DbQuery insert(system,
            QStringLiteral("INSERT INTO \"ReportItem\" (\"Folder Number\", \"Name\", \"Size\", \"Item Type\", "
                           "\"Template\", \"Favorite\", \"Password\", \"Date Modified\", \"Date Created\", "
                           "\"Factory Report\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING \"Number\""));
        // Binds in column order: folder 1, the name, the size in UTF-8 bytes, item type 1, the XML
        // template, and not a favourite.
        insert.bind(1).bind(kTimeReceiptName).bind(int(xml.toUtf8().size())).bind(1).bind(xml).bind(false);
        // Then an empty password, the server's time as both modified and created date, and 0 for
        // the factory flag.
        insert.bind(QString()).bind(now).bind(now).bind(0).exec();
        // RETURNING yields the new row's number; next() moves onto that single row before it is
        // read.
        insert.next();
        number = int(insert.integer(0));
    }
    // The folder and the report commit together, so neither is seen without the other.
    tx.commit();
    return number;
}

QSet<QString> staffCodes(const Database& data)
{
    QSet<QString> codes;
    DbQuery query(data, QStringLiteral("SELECT \"Code\" FROM \"Staff\""));
    query.exec();
    while (query.next())
        codes.insert(query.text(0));
    return codes;
}

} // namespace

const std::vector<DemoStaff>& demoStaff()
{
    return kStaff;
}

void loadDemoData(const Database& data, const Database& system, const QDate& today)
{
    // The codes are compared as sets, so row order and duplicates do not matter.
    QSet<QString> demoCodes;
    for (const DemoStaff& s : kStaff)
        demoCodes.insert(QString::fromUtf8(s.code));
    const QSet<QString> existing = staffCodes(data);
    // The demo's own staff are already there: the whole load is skipped, leaving earlier rows and
    // dates as they were.
    if (existing == demoCodes)
        return;
    if (!existing.isEmpty())
        throw DbError(DbErrorCode::None,
            QStringLiteral("The database \"%1\" already holds staff of its own; the demo restaurant "
                           "was not loaded.")
                .arg(data.handle().databaseName()));

    // dayOfWeek runs from 1 (Monday) to 7 (Sunday). On a Thursday (4) this adds -3 days; on a
    // Sunday (7) it adds -6, giving the Monday before.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // The receipt is stored first because its number goes into the "Time Receipt Template" option
    // below. It commits on its own, and a later run that finds it reuses it.
    const int timeReceipt = storeTimeReceipt(system);
    {
        WriteTransaction tx(data);
        for (const DemoStaff& s : kStaff) {
            DbQuery insert(data,
                QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Password\", \"Security Group\", "
                               "\"Status\", \"First Name\", \"Last Name\", \"Title\", \"Title 2\", "
                               "\"Title 3\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            insert.bind(s.code).bind(s.pin).bind(s.group).bind(s.status).bind(s.firstName).bind(s.lastName);
            // The three titles fill the last three placeholders in order, with empty strings where
            // a title is absent.
            for (const char* title : s.titles)
                insert.bind(title);
            insert.exec();
        }
        for (const Group& g : kGroups) {
            data.execute(QStringLiteral("INSERT INTO \"Groups\" (\"Number\", \"Description\") VALUES (?, ?)"),
                { g.number, QString::fromUtf8(g.description) });
            for (int operation : g.denied)
                data.execute(QStringLiteral("INSERT INTO \"Permissions\" (\"Group Number\", \"Operation\") "
                                            "VALUES (?, ?)"),
                    { g.number, operation });
        }
        // Every value is stored as text. The pay period runs from this Monday to the Sunday of the
        // following week, 14 days in all.
        const QList<QPair<QString, QString>> options = {
            { QStringLiteral("Break Minutes"), QStringLiteral("30") },
            { QStringLiteral("Early Clock In Allowance"), QStringLiteral("15") },
            { QStringLiteral("Late Clock Out Allowance"), QStringLiteral("15") },
            { QStringLiteral("Ask for Clock Out Tips"), QStringLiteral("T") },
            { QStringLiteral("Clock Out with Open Orders"), QStringLiteral("F") },
            { QStringLiteral("Clock Out with Open Delivery Orders"), QStringLiteral("F") },
            { QStringLiteral("Show Improper Shutdown Message"), QStringLiteral("T") },
            { QStringLiteral("Time Clock Auto Close"), QStringLiteral("F") },
            { QStringLiteral("Time Clock Auto Close Time"), QStringLiteral("300") },
            { QStringLiteral("Use Business Day"), QStringLiteral("0") },
            { QStringLiteral("Pay Period Start"), dayCountText(monday) },
            { QStringLiteral("Pay Period End"), dayCountText(monday.addDays(13)) },
            { QStringLiteral("Default Cash Tip Percent"), QStringLiteral("10") },
            { QStringLiteral("Time Receipt Template"), QString::number(timeReceipt) },
            // Employee cards are read where a workstation's settings ask for them.
            { QStringLiteral("Use Card Server"), QStringLiteral("T") },
        };
        for (const auto& [property, value] : options)
            data.execute(QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES (?, ?)"),
                { property, value });
        // These descriptions match the service types used in kOrders; only Dine In is allocated
        // for tips.
        for (const auto& [description, allocated] :
            { std::pair { "Dine In", true }, { "Take Out", false }, { "Delivery", false } }) {
            DbQuery insert(data,
                QStringLiteral("INSERT INTO \"ServiceType\" (\"Description\", \"Allocated for Tips\") "
                               "VALUES (?, ?)"));
            insert.bind(description).bind(allocated).exec();
        }
        // Closed orders with tips on every day of the pay period, so that the
        // clock-out tips worksheet has numbers to show.
        for (int d = 0; d < 14; ++d) {
            const QDate day = monday.addDays(d);
            // The sequence restarts each day, so each day's four orders are numbered 1 to 4.
            int sequence = 0;
            for (const DemoOrder& o : kOrders) {
                DbQuery insert(data,
                    QStringLiteral("INSERT INTO \"Order\" (\"Daily Order Sequence\", \"Customer Name\", "
                                   "\"Order Date\", \"Service Type\", \"Server\", \"Driver\", \"Delivery\", "
                                   "\"Status\", \"Business Day\", \"Total Amount\", \"Tip Amount\") "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                insert.bind(++sequence).bind(o.customer).bind(day).bind(o.serviceType).bind(o.server);
                // An empty driver string gives a NULL driver, and the Delivery flag below comes
                // from the same test, so the two always agree.
                if (*o.driver)
                    insert.bind(o.driver);
                else
                    insert.bindNull();
                insert.bind(*o.driver != '\0').bind(QStringLiteral("Closed")).bind(day);
                // For example, 8640 cents becomes 86.40.
                insert.bind(Money::fromCents(o.totalCents)).bind(Money::fromCents(o.tipCents)).exec();
            }
        }
        // Weekday shifts for everyone still working, lunch or dinner by code.
        for (const DemoStaff& s : kStaff) {
            // The Former Employee and Inactive rows get no schedule.
            if (QString::fromUtf8(s.status) != u"Full Time" && QString::fromUtf8(s.status) != u"Part Time")
                continue;
            // Even codes work lunch, from 10:00 to 16:00, on Monday to Friday only. Odd codes work
            // dinner, from 16:00 to 23:00, on all seven days. With the demo staff, that puts 100,
            // 102 and 104 on lunch and 101, 103 and 107 on dinner.
            const bool lunch = QString::fromUtf8(s.code).toInt() % 2 == 0;
            for (int d = 0; d < 7; ++d) {
                const QDate day = monday.addDays(d);
                // Day 0 is Monday, so d of 5 and 6 are Saturday and Sunday.
                if (d >= 5 && lunch)
                    continue;
                DbQuery insert(data,
                    QStringLiteral("INSERT INTO \"WorkScheduleItem\" (\"Staff Code\", \"Position\", "
                                   "\"Schedule Day\", \"Start Time\", \"End Time\") "
                                   "VALUES (?, ?, ?, ?, ?)"));
                insert.bind(s.code).bind(1).bind(day);
                insert.bind(db::naive(day, lunch ? QTime(10, 0) : QTime(16, 0)));
                insert.bind(db::naive(day, lunch ? QTime(16, 0) : QTime(23, 0)));
                insert.exec();
            }
        }
        // All data rows commit together here.
        tx.commit();
    }
}
