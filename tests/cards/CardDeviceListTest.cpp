/*
 * Tests the card device and processor lists: lookups by description and by name, index checks that
 * throw CardListIndexError, and ownership. The lists delete the entries they hold when an entry is
 * replaced, refused, cleared or when the list is destroyed. The Watched subclasses count their
 * destructor calls in an int owned by the test, and that int must outlive each list.
 */
#include "cards/CardDeviceList.h"

#include <gtest/gtest.h>

namespace
{

// An entry that reports its end, to see the list free what it owns.
class WatchedDevice : public TvtCardDevice
{
public:
    explicit WatchedDevice(int& freed) : m_freed(freed) { }
    ~WatchedDevice() { ++m_freed; }

private:
    int& m_freed;
};

class WatchedProcessor : public TvtCardProcessor
{
public:
    explicit WatchedProcessor(int& freed) : m_freed(freed) { }
    ~WatchedProcessor() { ++m_freed; }

private:
    int& m_freed;
};

// AddDevice returns the index of the new entry: 0 for the first and 1 for the second.
TEST(CardDeviceList, FindsByExactDescriptionOnly)
{
    TvtCardDeviceList list;
    EXPECT_EQ(
        list.AddDevice(QStringLiteral("None"), QString(), QStringLiteral("NONE"), QStringLiteral("NONE"), QString()),
        0);
    EXPECT_EQ(list.AddDevice(QStringLiteral("IDTech MSR Encrypted"), QStringLiteral("USB"), QStringLiteral("ID1"),
                  QStringLiteral("P1"), QStringLiteral("P2")),
        1);
    // An entry with an empty description, so the empty lookup below shows that it is still not
    // matched.
    list.AddDevice(QString(), QString(), QStringLiteral("EMPTY"), QString(), QString());
    const TvtCardDevice* reader = list.FindItemByName(QStringLiteral("IDTech MSR Encrypted"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->DeviceInterface(), QStringLiteral("USB"));
    EXPECT_EQ(reader->SecureDeviceID(), QStringLiteral("ID1"));
    EXPECT_EQ(reader->PadType1(), QStringLiteral("P1"));
    EXPECT_EQ(reader->PadType2(), QStringLiteral("P2"));
    EXPECT_EQ(list.IndexOf(reader), 1);
    // Device lookup is exact and case-sensitive.
    EXPECT_EQ(list.FindItemByName(QStringLiteral("idtech msr encrypted")), nullptr);
    EXPECT_EQ(list.FindItemByName(QString()), nullptr) << "even with an entry of empty description";
    // A device on the stack that was never added gives -1 and is never freed by the list.
    TvtCardDevice stranger;
    EXPECT_EQ(list.IndexOf(&stranger), -1);
}

// The count traces ownership: SetDevice frees the entry it replaces (1), Clear frees the two it
// held (3), and the list's destructor frees the last one (4).
TEST(CardDeviceList, OwnsItsEntries)
{
    int freed = 0;
    {
        TvtCardDeviceList list;
        list.Add(new WatchedDevice(freed));
        list.Add(new WatchedDevice(freed));
        list.SetDevice(0, new WatchedDevice(freed));
        EXPECT_EQ(freed, 1) << "the replaced entry is freed";
        list.Clear();
        EXPECT_EQ(freed, 3);
        EXPECT_EQ(list.Count(), 0);
        list.Add(new WatchedDevice(freed));
    }
    EXPECT_EQ(freed, 4) << "destroying the list frees the rest";
}

TEST(CardDeviceList, IndexOutsideTheListRaises)
{
    TvtCardDeviceList devices;
    devices.AddDevice(QStringLiteral("A"), QString(), QString(), QString(), QString());
    // With one entry, index 1 is past the end; an empty list makes even index 0 out of range.
    EXPECT_THROW(devices.GetDevice(1), CardListIndexError);
    EXPECT_THROW(devices.Items(-1), CardListIndexError);
    EXPECT_THROW(devices.SetDevice(1, new TvtCardDevice), CardListIndexError);
    TvtCardProcessorList processors;
    EXPECT_THROW(processors.GetProcessor(0), CardListIndexError);
}

// Putting back the entry a list holds leaves it alone; an entry refused for
// its index is freed, not leaked.
TEST(CardLists, SettingTheSameEntryKeepsItAndARefusedEntryIsFreed)
{
    int freed = 0;
    {
        TvtCardDeviceList devices;
        auto* device = new WatchedDevice(freed);
        device->setDescription(QStringLiteral("Reader"));
        devices.Add(device);
        // Setting the pointer a slot already holds must not delete it, or the list would keep a
        // freed entry.
        devices.SetDevice(0, devices.GetDevice(0));
        EXPECT_EQ(freed, 0);
        EXPECT_EQ(devices.GetDevice(0)->Description(), QStringLiteral("Reader"));
        // The list deletes a new entry that it refuses, so the caller never has to.
        EXPECT_THROW(devices.SetDevice(1, new WatchedDevice(freed)), CardListIndexError);
        EXPECT_EQ(freed, 1) << "not leaked";

        TvtCardProcessorList processors;
        auto* processor = new WatchedProcessor(freed);
        processor->setProcessorName(QStringLiteral("Mercury"));
        processors.Add(processor);
        processors.SetProcessor(0, processors.GetProcessor(0));
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(processors.GetProcessor(0)->ProcessorName(), QStringLiteral("Mercury"));
        EXPECT_THROW(processors.SetProcessor(-1, new WatchedProcessor(freed)), CardListIndexError);
        EXPECT_EQ(freed, 2) << "not leaked";
    }
    // The device and the processor that the lists kept are each freed once, adding 2 to the 2
    // refused.
    EXPECT_EQ(freed, 4) << "each kept entry freed once, with its list";
}

// Processor lookup differs from device lookup: a processor matches when its name appears anywhere
// in the provider text, ignoring case, and the first entry in list order wins.
TEST(CardProcessorList, FindsTheFirstProcessorNamedInTheProvider)
{
    TvtCardProcessorList list;
    list.AddProcessor(QStringLiteral("Mercury"), QStringLiteral("Host"), true, true);
    list.AddProcessor(QStringLiteral("Vital"), QStringLiteral("Terminal"), true, false);
    const struct {
        const char* provider;
        const char* found;
    } cases[] = {
        { "MERCURY PAYMENT SYSTEMS", "Mercury" },
        { "the mercury host", "Mercury" },
        { "TSYS vital", "Vital" },
        { "Vital and Mercury", "Mercury" }, // the earlier entry wins
        { "Heartland", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        const TvtCardProcessor* p = list.FindItemByName(QString::fromLatin1(c.provider));
        if (!c.found) {
            EXPECT_EQ(p, nullptr) << c.provider;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.provider;
        EXPECT_EQ(p->ProcessorName(), QString::fromLatin1(c.found));
    }
    const TvtCardProcessor* vital = list.GetProcessor(1);
    EXPECT_EQ(vital->ProcessorType(), QStringLiteral("Terminal"));
    EXPECT_TRUE(vital->AllowTips());
    EXPECT_FALSE(vital->AllowBarTabs());
    // After SetProcessor, the list owns the new entry and frees the one it replaced, so the old
    // name is no longer found and the new one is found in any case.
    auto* elavon = new TvtCardProcessor;
    elavon->setProcessorName(QStringLiteral("Elavon"));
    list.SetProcessor(1, elavon);
    EXPECT_EQ(list.FindItemByName(QStringLiteral("Vital")), nullptr);
    EXPECT_EQ(list.FindItemByName(QStringLiteral("ELAVON")), elavon);
}

} // namespace
