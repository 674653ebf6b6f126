/*
 * Seeds a test restaurant of forty staff, each with a code, PIN and first name derived from its
 * index, plus one group and three program options, all inside one write transaction. connect opens
 * a module's data and system databases against a given server. codesNamedIn reverses firstName,
 * reading staff numbers out of screen text so that a greeting or an error can be matched to staff
 * codes.
 */
#include "stress/StressRestaurant.h"

#include "data/dmCVNMain.h"

#include <QRegularExpression>

namespace
{

constexpr int kStaffGroup = 1;

// A first name as firstName gives it, a whole word.
const QRegularExpression kFirstName(QStringLiteral("\\bStaff(\\d+)\\b"));

const QString kInsertStaff
    = QStringLiteral("INSERT INTO \"Staff\" (\"Code\", \"Password\", \"First Name\", \"Last Name\", "
                     "\"Security Group\", \"Status\", \"Title\") VALUES (?, ?, ?, ?, ?, ?, ?)");
const QString kInsertGroup = QStringLiteral("INSERT INTO \"Groups\" (\"Number\", \"Description\") VALUES (?, ?)");
const QString kInsertOption = QStringLiteral("INSERT INTO \"ProgramOptions\" (\"Property\", \"Value\") VALUES (?, ?)");

} // namespace

QString StressRestaurant::staffCode(int index)
{
    // Zero-padded to two digits: index 0 gives "S01", index 39 gives "S40".
    return QStringLiteral("S%1").arg(index + 1, 2, 10, QChar(u'0'));
}

QString StressRestaurant::pin(int index)
{
    // Index 0 gives 5001 and index 39 gives 5040, so every staff member has a distinct PIN.
    return QString::number(5001 + index);
}

QString StressRestaurant::firstName(int index)
{
    return QStringLiteral("Staff%1").arg(index + 1);
}

QStringList StressRestaurant::codesNamedIn(const QString& text)
{
    QStringList codes;
    for (const QRegularExpressionMatch& name : kFirstName.globalMatch(text)) {
        // "Staff12" gives index 11 and code "S12". Numbers outside 1 to kStaffCount are dropped,
        // and a name the text repeats is added only once.
        const int index = name.captured(1).toInt() - 1;
        if (index >= 0 && index < kStaffCount && !codes.contains(staffCode(index)))
            codes << staffCode(index);
    }
    return codes;
}

void StressRestaurant::load(const Database& data)
{
    WriteTransaction tx(data);
    // The group row goes in before the staff rows that name it as their security group.
    data.execute(kInsertGroup, { kStaffGroup, QStringLiteral("Staff") });
    for (int i = 0; i < kStaffCount; ++i)
        data.execute(kInsertStaff,
            { staffCode(i), pin(i), firstName(i), QStringLiteral("Stress"), kStaffGroup, QStringLiteral("Full Time"),
                QStringLiteral("Server") });
    // Allowances of 0 leave the schedule untested; break minutes above 0 show
    // the break buttons.
    for (const auto& [key, value] : { std::pair { "Break Minutes", "15" }, { "Early Clock In Allowance", "0" },
             { "Late Clock Out Allowance", "0" } })
        data.execute(kInsertOption, { QString::fromUtf8(key), QString::fromUtf8(value) });
    // Nothing is committed until every group, staff and option row has been executed.
    tx.commit();
}

void StressRestaurant::connect(TDataModuleMain& module, const DbServer& server)
{
    // The server is set before the session is activated, and both databases are opened only after
    // activation.
    module.sesAppSession.server() = server;
    module.sesAppSession.activate();
    module.DatabaseApp = module.sesAppSession.openDatabase(QStringLiteral("CVN Data"), DbConnection::Data);
    module.DatabaseSystem = module.sesAppSession.openDatabase(QStringLiteral("CVN System Data"), DbConnection::System);
}
