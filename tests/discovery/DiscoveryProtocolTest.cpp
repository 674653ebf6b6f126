#include "discovery/DiscoveryProtocol.h"
#include "discovery/NetworkAdapters.h"

#include <QNetworkInterface>
#include <gtest/gtest.h>

namespace
{

TEST(DiscoveryTexts, QueryIsTheGreetingAndTheCodeWithNothingAfter)
{
    EXPECT_EQ(discoveryQuery(QStringLiteral("CVN")), QByteArray("Helloooo dbserver:CVN"));
    EXPECT_EQ(discoveryQuery(QString()), QByteArray("Helloooo dbserver"));
    EXPECT_EQ(discoveryQuery(QStringLiteral("Café")), QByteArray("Helloooo dbserver:Caf\xE9"));
}

struct EntryCase {
    const char* entry;
    bool complete;
    const char* ip;
    const char* name;
    int mainPort;
    int adminPort;
    bool hasVersion;
    const char* version;
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.entry;
}

class ServerEntryParsing : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(ServerEntryParsing, TakesTheEntryApart)
{
    const EntryCase& c = GetParam();
    const ServerEntryParts parts = parseServerEntryText(QString::fromUtf8(c.entry));
    EXPECT_EQ(parts.complete, c.complete);
    EXPECT_EQ(parts.ip, QString::fromUtf8(c.ip));
    if (!c.complete)
        return;
    EXPECT_EQ(parts.name, QString::fromUtf8(c.name));
    EXPECT_EQ(parts.mainPort, c.mainPort);
    EXPECT_EQ(parts.adminPort, c.adminPort);
    EXPECT_EQ(parts.hasVersion, c.hasVersion);
    EXPECT_EQ(parts.version, QString::fromUtf8(c.version));
}

INSTANTIATE_TEST_SUITE_P(Answers, ServerEntryParsing,
    ::testing::Values(EntryCase { "192.168.1.20=dbsFound:SERVER1`22007~22008#4.45", true, "192.168.1.20", "SERVER1",
                          22007, 22008, true, "4.45" },
        // No "#": the administration port runs to the end and there is no version.
        EntryCase { "10.0.0.5=dbsFound:SRV`22007~22008", true, "10.0.0.5", "SRV", 22007, 22008, false, "" },
        // The setup marker sits before the ":" and does not disturb the parts.
        EntryCase { "10.0.0.5=dbsFoundX:SRV`22007~22008", true, "10.0.0.5", "SRV", 22007, 22008, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`0~65535#", true, "10.0.0.5", "SRV", 0, 65535, true, "" },
        // Ports that are no port at all make no entry.
        EntryCase { "10.0.0.5=dbsFound:SRV`65536~22008#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`-1~22008#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`abc~22008#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`22007~#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`22007~22008x", false, "10.0.0.5", "", 0, 0, false, "" },
        // A "#" before the "~" leaves no administration port.
        EntryCase { "10.0.0.5=dbsFound:S#RV`22007~22008", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV 22007~22008", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`22007", false, "10.0.0.5", "", 0, 0, false, "" },
        // A port is decimal digits only.
        EntryCase { "10.0.0.5=dbsFound:SRV`0x10~22008#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`22007~$10#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`+22007~22008#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV` 22007~22008#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:SRV`22007~22008 #1", false, "10.0.0.5", "", 0, 0, false, "" },
        // A control character in the name makes no entry; in the version,
        // which is never written anywhere, it is the version.
        EntryCase { "10.0.0.5=dbsFound:SRV\r\nSecureLogin=0`22007~22008#1", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase { "10.0.0.5=dbsFound:\x01SRV`22007~22008", false, "10.0.0.5", "", 0, 0, false, "" },
        EntryCase {
            "10.0.0.5=dbsFound:SRV`22007~22008#4.45\r\n", true, "10.0.0.5", "SRV", 22007, 22008, true, "4.45\r\n" }));

TEST(DiscoveryTexts, AnswerOfTheBeaconIsWhatTheParserReads)
{
    const QString answer = discoveryAnswer(QStringLiteral("BACKOFFICE"), 5432, 5433, QStringLiteral("1.0.0.1"));
    EXPECT_EQ(answer, QStringLiteral("dbsFound:BACKOFFICE`5432~5433#1.0.0.1"));
    const ServerEntryParts parts = parseServerEntryText(QStringLiteral("127.0.0.2=") + answer);
    ASSERT_TRUE(parts.complete);
    EXPECT_EQ(parts.name, QStringLiteral("BACKOFFICE"));
    EXPECT_EQ(parts.mainPort, 5432);
    EXPECT_EQ(parts.adminPort, 5433);
    EXPECT_EQ(parts.version, QStringLiteral("1.0.0.1"));
}

// The line as discovery keeps it, and its columns as the adapter list shows
// them: the addresses written one after the other are shown apart.
TEST(DiscoveryTexts, OneAdapterLineShowsNameAddressesAndHardwareAddress)
{
    struct Case {
        NetworkAdapter adapter;
        const char* line;
        QStringList columns;
    };
    const Case cases[] = {
        { { QStringLiteral("eth0"), { { QStringLiteral("192.168.1.7"), QStringLiteral("255.255.255.0") } },
              QStringLiteral("00:1a:2b:3c:4d:5e") },
            "eth0\t192.168.1.7/255.255.255.0\t00-1A-2B-3C-4D-5E",
            { QStringLiteral("eth0"), QStringLiteral("192.168.1.7/255.255.255.0"),
                QStringLiteral("00-1A-2B-3C-4D-5E") } },
        { { QStringLiteral("wlan0"),
              { { QStringLiteral("10.0.0.9"), QStringLiteral("255.0.0.0") },
                  { QStringLiteral("172.16.0.2"), QStringLiteral("255.255.0.0") } },
              QStringLiteral("AA:BB:CC:DD:EE:FF") },
            "wlan0\t10.0.0.9/255.0.0.0172.16.0.2/255.255.0.0\tAA-BB-CC-DD-EE-FF",
            { QStringLiteral("wlan0"), QStringLiteral("10.0.0.9/255.0.0.0  172.16.0.2/255.255.0.0"),
                QStringLiteral("AA-BB-CC-DD-EE-FF") } },
        // A mask's last group runs into the next address's first digits.
        { { QStringLiteral("ens1"),
              { { QStringLiteral("10.0.0.130"), QStringLiteral("255.255.255.128") },
                  { QStringLiteral("10.0.0.1"), QStringLiteral("255.255.255.0") },
                  { QStringLiteral("25.1.1.1"), QStringLiteral("255.255.255.255") },
                  { QStringLiteral("5.1.1.1"), QStringLiteral("255.0.0.0") } },
              QStringLiteral("00:00:00:00:00:01") },
            "ens1\t10.0.0.130/255.255.255.12810.0.0.1/255.255.255.025.1.1.1/255.255.255.2555.1.1.1/255.0.0.0"
            "\t00-00-00-00-00-01",
            { QStringLiteral("ens1"),
                QStringLiteral(
                    "10.0.0.130/255.255.255.128  10.0.0.1/255.255.255.0  25.1.1.1/255.255.255.255  5.1.1.1/255.0.0.0"),
                QStringLiteral("00-00-00-00-00-01") } },
        // Listed all the same: no addresses between the tabs.
        { { QStringLiteral("eth1"), {}, QStringLiteral("00:1A:2B:3C:4D:5F") }, "eth1\t\t00-1A-2B-3C-4D-5F",
            { QStringLiteral("eth1"), QString(), QStringLiteral("00-1A-2B-3C-4D-5F") } },
        { { QStringLiteral("tun0"), { { QStringLiteral("10.8.0.2"), QStringLiteral("255.255.255.0") } }, QString() },
            "tun0\t10.8.0.2/255.255.255.0\t00-00-00-00-00-00",
            { QStringLiteral("tun0"), QStringLiteral("10.8.0.2/255.255.255.0"), QStringLiteral("00-00-00-00-00-00") } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(networkAdapterLine(c.adapter), QString::fromUtf8(c.line));
        EXPECT_EQ(adapterLineColumns(QString::fromUtf8(c.line)), c.columns) << c.line;
    }
    // Text that does not read as addresses is shown as it is.
    EXPECT_EQ(adapterLineColumns(QStringLiteral("odd\t10.0.0.1/300.0.0.0\tmac")),
        (QStringList { QStringLiteral("odd"), QStringLiteral("10.0.0.1/300.0.0.0"), QStringLiteral("mac") }));
}

TEST(DiscoveryTexts, EveryAdapterButLoopbackHasItsLine)
{
    QStringList names;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        if (!adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            names << adapter.humanReadableName();
    }
    const QStringList lines = networkAdapterLines();
    ASSERT_EQ(lines.size(), names.size()) << lines.join(u'|').toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].section(u'\t', 0, 0), names[i]);
        EXPECT_EQ(lines[i].count(u'\t'), 2) << lines[i].toStdString();
    }
}

TEST(DiscoveryTexts, AdapterAddressComesFromTheSavedAdaptersLine)
{
    const QString eth0 = QStringLiteral("eth0\t192.168.1.7/255.255.255.0\t00-1A-2B-3C-4D-5E");
    const QString wifi = QStringLiteral("wlan0\t10.0.0.9/255.0.0.0172.16.0.2/255.255.0.0\tAA-BB-CC-DD-EE-FF");
    struct Case {
        QStringList lines;
        QString saved;
        QString address;
        QString savedAfter;
    } cases[] = {
        // With one adapter there is nothing to choose, and the saved one is dropped.
        { { eth0 }, QStringLiteral("AA-BB-CC-DD-EE-FF"), QString(), QString() },
        { { eth0, wifi }, QStringLiteral("AA-BB-CC-DD-EE-FF"), QStringLiteral("10.0.0.9"),
            QStringLiteral("AA-BB-CC-DD-EE-FF") },
        { { eth0, wifi }, QStringLiteral("00-1A-2B-3C-4D-5E"), QStringLiteral("192.168.1.7"),
            QStringLiteral("00-1A-2B-3C-4D-5E") },
        { { eth0, wifi }, QString(), QString(), QString() },
        { { eth0, wifi }, QStringLiteral("11-22-33-44-55-66"), QString(), QStringLiteral("11-22-33-44-55-66") },
        { {}, QStringLiteral("AA-BB-CC-DD-EE-FF"), QString(), QStringLiteral("AA-BB-CC-DD-EE-FF") },
        // An adapter without IPv4 gives no address: the query goes out from any.
        { { eth0, QStringLiteral("eth1\t\t00-1A-2B-3C-4D-5F") }, QStringLiteral("00-1A-2B-3C-4D-5F"), QString(),
            QStringLiteral("00-1A-2B-3C-4D-5F") },
    };
    for (Case& c : cases) {
        QString saved = c.saved;
        EXPECT_EQ(adapterAddressFor(c.lines, saved), c.address) << c.lines.join(u'|').toStdString();
        EXPECT_EQ(saved, c.savedAfter);
    }
}

} // namespace
