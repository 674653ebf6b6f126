/*
 * Tests ReadWorkstationSettings, which reads one registry key of a .reg-style file into the global
 * WorkstationSettings. Order pairs each stored value name with the field it fills and a rule for a
 * missing value. fresh and stored give each field's value in a full file and its encoded form, and
 * kept gives what a field holds when it is not read. seedEarlierValues fills fields with known
 * earlier values, so readOver can show which fields one read changed. expectReadUpTo checks that
 * reading stopped at a given entry.
 */
#include "data/CVNOrderCommon.h"
#include "os/RegistryKey.h"
#include "support/EnvironmentOverride.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <variant>

namespace
{

using W = TWorkstationSettings;
using Field = std::variant<QString W::*, bool W::*, int W::*>;

// What a missing value does. Always: a missing number or flag fails the read, and a missing text
// leaves it empty. AlwaysOrNone: a missing text becomes "None". Present: a missing value leaves
// the field as it was.
enum class Rule { Always, AlwaysOrNone, Present };

struct Entry {
    const char* name;
    Field field;
    Rule rule;
};

// Every stored value, in the order they are read.
const Entry Order[] = {
    { "Station ID", &W::StationID, Rule::Always },
    { "Name", &W::Name, Rule::Always },
    { "Receipt Printer", &W::ReceiptPrinter, Rule::Always },
    { "Card P Receipt Printer", &W::CardReceiptPrinterPayment, Rule::Always },
    { "Card D Receipt Printer", &W::CardReceiptPrinterDispatch, Rule::Always },
    { "Prep Printer 1", &W::PrepPrinter1, Rule::Always },
    { "Prep Printer 2", &W::PrepPrinter2, Rule::Always },
    { "Prep Printer 3", &W::PrepPrinter3, Rule::Always },
    { "Prep Printer 4", &W::PrepPrinter4, Rule::AlwaysOrNone },
    { "Prep Printer 5", &W::PrepPrinter5, Rule::AlwaysOrNone },
    { "Prep Printer 6", &W::PrepPrinter6, Rule::AlwaysOrNone },
    { "Expeditor Printer", &W::ExpeditorPrinter, Rule::AlwaysOrNone },
    { "Dispatch Printer", &W::DispatchPrinter, Rule::Always },
    { "Drop Printer", &W::DropPrinter, Rule::Always },
    { "Box Printer 1", &W::BoxPrinter1, Rule::Always },
    { "Box Printer 2", &W::BoxPrinter2, Rule::Always },
    { "On Account P Receipt Printer", &W::OnAccountReceiptPrinterPayment, Rule::Always },
    { "On Account D Receipt Printer", &W::OnAccountReceiptPrinterDispatch, Rule::Always },
    { "Login Each Time", &W::LoginEachTime, Rule::Always },
    { "No Sale Logout Each Time", &W::NoSaleLogout, Rule::Present },
    { "Cash Drawer 1 Enabled", &W::CashDrawer1Enabled, Rule::Always },
    { "Cash Drawer 1 Open Codes", &W::CashDrawer1OpenCodes, Rule::Always },
    { "Cash Drawer 2 Enabled", &W::CashDrawer2Enabled, Rule::Always },
    { "Cash Drawer 2 Open Codes", &W::CashDrawer2OpenCodes, Rule::Always },
    { "Customer Display Enabled", &W::CustomerDisplayEnabled, Rule::Always },
    { "Customer Display Port", &W::CustomerDisplayPort, Rule::Always },
    { "Show Touch Keyboard", &W::ShowKeyboard, Rule::Always },
    { "Do Done And New", &W::DoDoneAndNew, Rule::Present },
    { "Cap Lock", &W::CapLock, Rule::Always },
    { "Monitor Columns", &W::MonitorColumns, Rule::Present },
    { "Monitor Rows", &W::MonitorRows, Rule::Present },
    { "Expeditor Columns", &W::ExpeditorColumns, Rule::Present },
    { "Expeditor Rows", &W::ExpeditorRows, Rule::Present },
    { "Show Prep Stations", &W::ShowPrepStations, Rule::Present },
    { "Show Unchecked Prep", &W::ShowUncheckedPrep, Rule::Present },
    { "Show Service Types", &W::ShowServiceTypes, Rule::Present },
    { "Show Expeditor Service Types", &W::ShowEXPServiceTypes, Rule::Present },
    { "Print Receipt On Done", &W::PrintReceiptOnDone, Rule::Present },
    { "Bump Individual Items", &W::BumpIndividualItems, Rule::Present },
    { "Ticket Font Size", &W::TicketFontSize, Rule::Present },
    { "Credit Card Device", &W::CreditCardDevice, Rule::Present },
    { "EMV Credit Card Device", &W::EMVCreditCardDevice, Rule::Present },
    { "Credit Card Device Com Port", &W::CreditCardDeviceComPort, Rule::Present },
    { "Lane ID", &W::LaneID, Rule::Present },
    { "Use Card Reader For Employee Cards", &W::UseCardReaderForEmployeeCards, Rule::Present },
    { "EMV Compatible", &W::EMVCompatible, Rule::Present },
    { "EMV Prompt for Tip", &W::EMVTip, Rule::Present },
    { "Change Service Type", &W::ChangeServiceType, Rule::Present },
    { "Bump Individual Items to Expeditor", &W::BumpIndividualEMItems, Rule::Present },
    { "Dispatch List Refresh Time", &W::DispatchRefresh, Rule::Present },
    { "Auto Timed Log Out", &W::AutoTimedLogOut, Rule::Present },
    { "Auto Log Out Time", &W::AutoLogOutTime, Rule::Present },
    { "Do Auto Log Out", &W::DoAutoLogOut, Rule::Present },
    { "Show All Card Readers", &W::ShowAllCardReaders, Rule::Present },
    { "Terminal ID", &W::TerminalID, Rule::Present },
    { "Credit Card Processor", &W::CreditCardProcessor, Rule::Present },
    { "Current Till", &W::CurrentTill, Rule::Present },
    { "Current Till Staff Name", &W::CurrentTillStaffName, Rule::Present },
    { "Current Cash Drawer Number", &W::CurrentCashDrawerNumber, Rule::Present },
    { "Print New Items Only for Expeditor", &W::EXPNewItemsOnly, Rule::Present },
    { "Show Individual Expeditor Items", &W::ShowIndividualEMItems, Rule::Present },
    { "Last User", &W::LastUser, Rule::Present },
};
// The number of entries in Order; fields indexed at or past it are not read.
constexpr int Count = int(std::size(Order));

bool isText(const Entry& e)
{
    return std::holds_alternative<QString W::*>(e.field);
}

// A field's value as text, so one comparison serves the three kinds.
QString shown(const Entry& e)
{
    return std::visit(
        [](auto member) {
            // Reads the member from the global settings; the three branches all return a QString,
            // so the lambda has one return type.
            const auto& v = WorkstationSettings.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
                return v;
            else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>)
                return QString::fromLatin1(v ? "true" : "false");
            else
                return QString::number(v);
        },
        e.field);
}

// What a field holds when it was not read: the value it had before the call,
// except the two that every call resets first.
QString kept(const Entry& e)
{
    // ShowKeyboard reads back as true and DoDoneAndNew as false after any read, even though
    // DoDoneAndNew was seeded true. Every other flag is left unseeded and is expected false. Texts
    // stay "old" and integers stay -5.
    if (e.field == Field(&W::ShowKeyboard))
        return QStringLiteral("true");
    if (std::holds_alternative<bool W::*>(e.field))
        return QStringLiteral("false");
    return isText(e) ? QStringLiteral("old") : QStringLiteral("-5");
}

// The value the full file gives; every one differs from kept().
QString fresh(int i)
{
    // Text values contain backslashes and quotes so that the escaping is exercised; index 0 gives
    // \\pos\v0 "q". A flag gets the opposite of kept, and an integer gets 100 plus its index, so
    // index 40 gives 140.
    const Entry& e = Order[i];
    if (isText(e))
        return QStringLiteral("\\\\pos\\v%1 \"q\"").arg(i); // printer shares are UNC names
    if (std::holds_alternative<bool W::*>(e.field))
        return kept(e) == u"true" ? QStringLiteral("false") : QStringLiteral("true");
    return QString::number(100 + i);
}

// Text is quoted with each backslash doubled and each quote escaped. True is written as dword 2,
// not 1, to show that non-zero reads as true. Integers are written as eight hex digits: 129
// becomes dword:00000081.
QString stored(int i)
{
    const QString value = fresh(i);
    if (isText(Order[i])) {
        QString escaped = value;
        escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return u'"' + escaped + u'"';
    }
    if (value == u"true")
        return QStringLiteral("dword:00000002"); // any non-zero number is true
    if (value == u"false")
        return QStringLiteral("dword:00000000");
    return QStringLiteral("dword:%1").arg(value.toUInt(), 8, 16, QChar(u'0'));
}

// Data written in place of the full file's; none leaves the value out.
using Changes = QHash<QString, std::optional<QString>>;

void seedEarlierValues()
{
    // Starts from default settings, then sets every text to "old" and every integer to -5.
    // DoDoneAndNew and AutoLogoutMinutes are set as well: the first shows the read's reset, and
    // the second, not in Order, must survive the read.
    WorkstationSettings = W {};
    for (const Entry& e : Order)
        std::visit(
            [](auto member) {
                auto& v = WorkstationSettings.*member;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
                    v = QStringLiteral("old");
                else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, int>)
                    v = -5;
            },
            e.field);
    WorkstationSettings.DoDoneAndNew = true;
    WorkstationSettings.AutoLogoutMinutes = -5;
}

class WorkstationSettingsTest : public ::testing::Test
{
protected:
    // Writes the key header, then one line per Order entry in Order's sequence. A change replaces
    // that entry's data, and nullopt leaves its line out. onlyText drops every entry that is not
    // text.
    QString writeFile(const Changes& changes = {}, bool onlyText = false)
    {
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                      "[HKEY_CURRENT_USER\\Software\\Corvane\\Workstation]\r\n");
        for (int i = 0; i < Count; ++i) {
            const QString name = QString::fromUtf8(Order[i].name);
            const std::optional<QString> data = changes.contains(name) ? changes.value(name) : stored(i);
            if (data && (!onlyText || isText(Order[i])))
                text += u'"' + name + QStringLiteral("\"=") + *data + QStringLiteral("\r\n");
        }
        return writeText(text);
    }
    QString writeText(const QString& text)
    {
        // One fixed path is overwritten on every call, so loops reuse the same file.
        const QString path = dir.filePath(QStringLiteral("Workstation.reg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return path;
    }

    // Reads the file over the seeded values; the error text, empty when none.
    QString readOver(const QString& path)
    {
        // The earlier values are seeded right before each read, so every read starts from the same
        // state. Only RegistryError becomes returned text; any other exception propagates.
        seedEarlierValues();
        try {
            ReadWorkstationSettings(path);
        } catch (const RegistryError& e) {
            return e.message();
        }
        return {};
    }

    QTemporaryDir dir;
};

// Fields before `stop` hold the file's values, the others what they had.
void expectReadUpTo(int stop)
{
    // A stop of Count means every field was read, and 0 means none was.
    for (int j = 0; j < Count; ++j)
        EXPECT_EQ(shown(Order[j]), j < stop ? fresh(j) : kept(Order[j])) << Order[j].name;
}

TEST_F(WorkstationSettingsTest, AFullFileFillsEveryStoredField)
{
    ASSERT_EQ(readOver(writeFile()), QString());
    expectReadUpTo(Count);
    EXPECT_EQ(WorkstationSettings.AutoLogoutMinutes, -5); // nothing is stored for it
}

TEST_F(WorkstationSettingsTest, AValueOfTheWrongKindStopsTheReadingThere)
{
    for (int i = 0; i < Count; ++i) {
        const QString name = QString::fromUtf8(Order[i].name);
        SCOPED_TRACE(Order[i].name);
        const QString wrong = isText(Order[i]) ? QStringLiteral("dword:00000001") : QStringLiteral("\"1\"");
        // A text field given a dword, or a number or flag given a string, fails with the value's
        // name. The fields before it hold the file's values and those from it on keep theirs:
        // reading stops at the first bad value.
        EXPECT_EQ(readOver(writeFile({ { name, wrong } })), QStringLiteral("Invalid data type for '%1'").arg(name));
        expectReadUpTo(i);
    }
}

TEST_F(WorkstationSettingsTest, AMissingValueStopsOnlyWhenItIsANumberReadAlways)
{
    for (int i = 0; i < Count; ++i) {
        const Entry& e = Order[i];
        const QString name = QString::fromUtf8(e.name);
        SCOPED_TRACE(e.name);
        const QString error = readOver(writeFile({ { name, std::nullopt } }));
        // Only a missing number or flag under a rule other than Present fails the read. Any other
        // missing value lets the read go on to the end.
        if (e.rule != Rule::Present && !isText(e)) {
            EXPECT_EQ(error, QStringLiteral("Failed to get data for '%1'").arg(name));
            expectReadUpTo(i);
            continue;
        }
        EXPECT_EQ(error, QString());
        for (int j = 0; j < Count; ++j) {
            if (j != i) {
                EXPECT_EQ(shown(Order[j]), fresh(j)) << Order[j].name;
            }
        }
        // A missing text under Always reads as empty, and one under AlwaysOrNone as "None".
        const QString missing = e.rule == Rule::Present ? kept(e)
            : e.rule == Rule::AlwaysOrNone              ? QStringLiteral("None")
                                                        : QString();
        EXPECT_EQ(shown(e), missing);
    }
}

TEST_F(WorkstationSettingsTest, SingleValues)
{
    struct Case {
        const char* name;
        const char* data;
        QString W::*textField;
        QString text;
    };
    const Case cases[] = {
        { "Expeditor Printer", "\"Kitchen 2\"", &W::ExpeditorPrinter, QStringLiteral("Kitchen 2") },
        { "Expeditor Printer", "\"\"", &W::ExpeditorPrinter, QStringLiteral("None") },
        { "Prep Printer 6", "\"\"", &W::PrepPrinter6, QStringLiteral("None") },
        { "Prep Printer 3", "\"\"", &W::PrepPrinter3, QString() },
        // An expandable string is taken as it is stored: %PRN% unexpanded.
        { "Receipt Printer", "hex(2):25,00,50,00,52,00,4e,00,25,00,00,00", &W::ReceiptPrinter,
            QStringLiteral("%PRN%") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.data);
        EXPECT_EQ(readOver(writeFile({ { QString::fromUtf8(c.name), QString::fromUtf8(c.data) } })), QString());
        EXPECT_EQ(WorkstationSettings.*c.textField, c.text);
    }

    // All bits set in the dword read back as -1, because the unsigned 32-bit value is taken as a
    // signed int.
    EXPECT_EQ(readOver(writeFile({ { QStringLiteral("Cap Lock"), QStringLiteral("dword:ffffffff") } })), QString());
    EXPECT_EQ(WorkstationSettings.CapLock, -1);
}

TEST_F(WorkstationSettingsTest, WithoutTheKeyOnlyTheTwoResetFieldsChange)
{
    // Three ways of giving no workstation key: no file, an empty file, and a file holding only a
    // different key. None of them is an error, and none reads any field.
    const char* const files[] = {
        nullptr, // no file
        "",
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\Other]\r\n\"Name\"=\"x\"\r\n",
    };
    for (const char* content : files) {
        SCOPED_TRACE(content ? content : "(no file)");
        const QString path = content ? writeText(QString::fromUtf8(content)) : dir.filePath(QStringLiteral("none.reg"));
        EXPECT_EQ(readOver(path), QString());
        expectReadUpTo(0);
        EXPECT_FALSE(WorkstationSettings.DoDoneAndNew);
        EXPECT_TRUE(WorkstationSettings.ShowKeyboard);
    }

    // From the start values the replaced printers stay empty: "None" comes only with the key.
    WorkstationSettings = W {};
    ReadWorkstationSettings(dir.filePath(QStringLiteral("none.reg")));
    EXPECT_EQ(WorkstationSettings.PrepPrinter4, QString());
}

TEST_F(WorkstationSettingsTest, AKeyOfTextsAloneStopsAtLoginEachTime)
{
    // Every text but the four printers that fall back to "None".
    Changes changes;
    // The four AlwaysOrNone printers are left out, so they read as "None". Together with onlyText,
    // the first non-text Always entry is missing, and the read fails there.
    for (const Entry& e : Order) {
        if (e.rule == Rule::AlwaysOrNone)
            changes.insert(QString::fromUtf8(e.name), std::nullopt);
    }
    EXPECT_EQ(readOver(writeFile(changes, true)), QStringLiteral("Failed to get data for 'Login Each Time'"));
    // The index where reading should stop is the position of Login Each Time in Order.
    const int stop = int(std::find_if(std::begin(Order), std::end(Order), [](const Entry& e) {
        return e.field == Field(&W::LoginEachTime);
    }) - std::begin(Order));
    for (int j = 0; j < Count; ++j) {
        const QString expected = j >= stop        ? kept(Order[j])
            : Order[j].rule == Rule::AlwaysOrNone ? QStringLiteral("None")
                                                  : fresh(j);
        EXPECT_EQ(shown(Order[j]), expected) << Order[j].name;
    }
}

TEST_F(WorkstationSettingsTest, ReadsTheUsersOwnFileByDefault)
{
    // With XDG_CONFIG_HOME pointing at the temporary folder, the default path is Workstation.reg
    // in a subfolder there, which is where the file is moved.
    const EnvironmentOverride config("XDG_CONFIG_HOME", dir.path().toUtf8());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Corvane")));
    ASSERT_TRUE(QFile::rename(writeFile({ { QStringLiteral("Receipt Printer"), QStringLiteral("\"Front\"") } }),
        dir.filePath(QStringLiteral("Corvane/Workstation.reg"))));

    seedEarlierValues();
    ReadWorkstationSettings();
    EXPECT_EQ(WorkstationSettings.ReceiptPrinter, QStringLiteral("Front"));
    // The station ID matching the file's first value shows that the rest of the default file was
    // read as well.
    EXPECT_EQ(WorkstationSettings.StationID, fresh(0));
}

} // namespace
