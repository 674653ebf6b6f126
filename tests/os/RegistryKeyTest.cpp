/*
 * Tests RegistryKey, which reads one key of a .reg export file (REGEDIT4 or Windows Registry
 * Editor 5.00, in UTF-8 or UTF-16) and writes a whole key to a file under the user's config
 * folder. A RegistryKey is made on a file path, or with none to read the file writeKey writes for
 * the key. openKeyReadOnly then chooses a key, and valueExists, readString, readInteger and
 * readBool look up its values. Missing or wrong-kind values raise RegistryError with the messages
 * shown. closeKey forgets the values, and writeKey replaces a key's file with the given values
 * alone.
 */
#include "os/RegistryKey.h"
#include "support/EnvironmentOverride.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{

// Written without the HKEY_CURRENT_USER root, which the file's section headers carry.
const QString Key = QStringLiteral("\\Software\\Corvane\\Workstation");

class RegistryKeyTest : public ::testing::Test
{
protected:
    // Truncate lets one test write several contents to the same Workstation.reg in turn.
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("Workstation.reg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Text is stored as UTF-8 without a byte order mark.
    QString write(const QString& text) { return write(text.toUtf8()); }

    QTemporaryDir dir;
};

// Returns the message of the RegistryError that read raised, or an empty string when nothing was
// raised; any other exception escapes and fails the test.
QString errorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const RegistryError& e) {
        return e.message();
    }
    return {};
}

TEST_F(RegistryKeyTest, ReadsEachKindAndRaisesTheMissingAndWrongKindErrors)
{
    // Besides plain values, the file holds an earlier key whose value must not leak in, a hex(2)
    // value continued on the next line after a trailing backslash, a comment, and values that look
    // like numbers but are strings, an over-long dword or unquoted.
    const QString file = write(QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                                              "\r\n"
                                              "[HKEY_CURRENT_USER\\Software\\Corvane\\Other]\r\n"
                                              "\"Elsewhere\"=\"x\"\r\n"
                                              "\r\n"
                                              "[HKEY_CURRENT_USER\\Software\\Corvane\\Workstation]\r\n"
                                              "\"Plain\"=\"Bar 1\"\r\n"
                                              "\"Escaped\"=\"\\\\\\\\pos\\\\receipt \\\"A\\\" = [x]\"\r\n"
                                              "\"Empty\"=\"\"\r\n"
                                              "\"Ten\"=dword:0000000a\r\n"
                                              "\"Zero\"=dword:00000000\r\n"
                                              "\"All Ones\"=dword:ffffffff\r\n"
                                              "\"Expand\"=hex(2):25,00,54,00,4d,00,\\\r\n"
                                              "  50,00,25,00,00,00\r\n"
                                              "\"Binary\"=hex:01,02\r\n"
                                              "\"Number As Text\"=\"12\"\r\n"
                                              "\"Bad Dword\"=dword:12345678a\r\n"
                                              "\"Unquoted\"=12\r\n"
                                              "; a comment\r\n"
                                              "\"Mixed Case\"=dword:00000003\r\n"));

    RegistryKey key(file);
    ASSERT_TRUE(key.openKeyReadOnly(Key));

    // integerError is what readInteger and readBool raise when number is none; it is empty and
    // unused otherwise.
    struct Case {
        const char* name;
        bool exists;
        std::optional<QString> text; // readString's result; none when it raises
        std::optional<int> number; // readInteger's result; none when it raises
        const char* integerError;
    };
    const Case cases[] = {
        { "Plain", true, QStringLiteral("Bar 1"), {}, "Invalid data type for 'Plain'" },
        { "Escaped", true, QStringLiteral("\\\\pos\\receipt \"A\" = [x]"), {}, "Invalid data type for 'Escaped'" },
        { "Empty", true, QString(), {}, "Invalid data type for 'Empty'" },
        { "Ten", true, {}, 10, "" },
        { "Zero", true, {}, 0, "" },
        { "All Ones", true, {}, -1, "" },
        { "Expand", true, QStringLiteral("%TMP%"), {}, "Invalid data type for 'Expand'" },
        { "Binary", true, {}, {}, "Invalid data type for 'Binary'" },
        { "Number As Text", true, QStringLiteral("12"), {}, "Invalid data type for 'Number As Text'" },
        { "Bad Dword", true, {}, {}, "Invalid data type for 'Bad Dword'" },
        { "Unquoted", true, {}, {}, "Invalid data type for 'Unquoted'" },
        { "mixed CASE", true, {}, 3, "" },
        { "Missing", false, QString(), {}, "Failed to get data for 'Missing'" },
        { "Elsewhere", false, QString(), {}, "Failed to get data for 'Elsewhere'" },
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key.valueExists(name), c.exists);
        // When text is none, readString must raise the wrong-kind message; when number is none,
        // both integer reads must raise integerError.
        if (c.text) {
            EXPECT_EQ(key.readString(name), *c.text);
        } else {
            EXPECT_EQ(errorOf([&] { key.readString(name); }), QStringLiteral("Invalid data type for '%1'").arg(name));
        }
        if (c.number) {
            EXPECT_EQ(key.readInteger(name), *c.number);
            // readBool is readInteger's value compared with zero.
            EXPECT_EQ(key.readBool(name), *c.number != 0);
        } else {
            EXPECT_EQ(errorOf([&] { key.readInteger(name); }), QString::fromUtf8(c.integerError));
            EXPECT_EQ(errorOf([&] { key.readBool(name); }), QString::fromUtf8(c.integerError));
        }
    }
    // Caught as std::exception, so the test needs RegistryError to derive from it, with what()
    // giving the same text as message().
    try {
        key.readInteger(QStringLiteral("Missing"));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Failed to get data for 'Missing'");
    }
}

TEST_F(RegistryKeyTest, OpensOnlyAKeyTheFileHolds)
{
    struct Case {
        const char* content; // null: no file at all
        const char* key;
        bool opens;
    };
    // A key opens only when the file has a section for exactly that key under HKEY_CURRENT_USER.
    // Names compare regardless of case, and backslashes at either end of the asked key don't
    // matter. A subkey, another root, a deleting section that starts with '-', an empty file or no
    // file at all do not open it.
    const Case cases[] = {
        { nullptr, "\\Software\\Corvane\\Workstation", false },
        { "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Workstation]\n", "\\Software\\Corvane\\Workstation",
            true },
        { "REGEDIT4\n[hkey_current_user\\software\\corvane\\WORKSTATION]\n", "Software\\Corvane\\Workstation\\", true },
        { "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvane\\Workstation\\Sub]\n", "\\Software\\Corvane\\Workstation",
            false },
        { "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Workstation]\n", "\\Software\\Corvane\\Workstation",
            false },
        { "REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Corvane\\Workstation]\n", "\\Software\\Corvane\\Workstation",
            false },
        { "", "\\Software\\Corvane\\Workstation", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        const QString path = c.content ? write(QByteArray(c.content)) : dir.filePath(QStringLiteral("none.reg"));
        RegistryKey key(path);
        EXPECT_EQ(key.openKeyReadOnly(QString::fromUtf8(c.key)), c.opens);
    }
}

TEST_F(RegistryKeyTest, ReadsTheUtf16ExportsOfTheRegistryEditor)
{
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Corvane\\Workstation]\r\n"
                                        "\"Name\"=\"Caf\u00e9 \u2116 1\"\r\n");
    // The file starts with a UTF-16LE byte order mark, as the registry editor's exports do.
    QStringEncoder encode(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    RegistryKey key(write(QByteArray(encode(text))));
    ASSERT_TRUE(key.openKeyReadOnly(Key));
    EXPECT_EQ(key.readString(QStringLiteral("Name")), QStringLiteral("Caf\u00e9 \u2116 1"));
}

TEST_F(RegistryKeyTest, ClosingForgetsTheValues)
{
    RegistryKey key(write(QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvane\\Workstation]\n\"A\"=\"1\"\n")));
    ASSERT_TRUE(key.openKeyReadOnly(Key));
    key.closeKey();
    EXPECT_FALSE(key.valueExists(QStringLiteral("A")));
    // A failed open after closeKey leaves no values behind either.
    EXPECT_FALSE(key.openKeyReadOnly(QStringLiteral("\\Software\\Corvane\\Other")));
    EXPECT_FALSE(key.valueExists(QStringLiteral("A")));
}

TEST(RegistryKeyFileTest, EachKeyHasItsFileUnderTheUserConfigFolder)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With or without a leading backslash, and whatever the case of "software", each key maps to
    // Corvane/<name>.reg under the generic config folder.
    EXPECT_EQ(RegistryKey::fileForKey(Key), config + QStringLiteral("/Corvane/Workstation.reg"));
    EXPECT_EQ(RegistryKey::fileForKey(QStringLiteral("software\\Corvane\\RepDesigner")),
        config + QStringLiteral("/Corvane/RepDesigner.reg"));
}

TEST(RegistryKeyWriteTest, WrittenKeyReadsBackWithItsKindsAndReplacesTheFileWhole)
{
    QTemporaryDir dir;
    // XDG_CONFIG_HOME points the config folder at the temporary one, so writeKey and the path-less
    // reader below both use it.
    const EnvironmentOverride config("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString key = QStringLiteral("\\software\\Corvane\\RepDesigner");
    ASSERT_TRUE(RegistryKey::writeKey(key,
        { { QStringLiteral("Left"), 100 }, { QStringLiteral("Offset"), -5 },
            { QStringLiteral("Folder"), QStringLiteral("C:\\Reports \"new\"") } }));
    // Made without a path, the reader finds the file for whichever key it opens.
    RegistryKey reader;
    ASSERT_TRUE(reader.openKeyReadOnly(key));
    // "left" finds "Left", since names match regardless of case.
    EXPECT_EQ(reader.readInteger(QStringLiteral("left")), 100);
    EXPECT_EQ(reader.readInteger(QStringLiteral("Offset")), -5);
    // Backslashes and quotes in a string come back unchanged after writing.
    EXPECT_EQ(reader.readString(QStringLiteral("Folder")), QStringLiteral("C:\\Reports \"new\""));
    // Folder was written as a string, so reading it as a number raises the wrong-kind error.
    EXPECT_EQ(errorOf([&] { reader.readInteger(QStringLiteral("Folder")); }),
        QStringLiteral("Invalid data type for 'Folder'"));

    // The second write drops Left: the file holds only the values of the latest call.
    ASSERT_TRUE(RegistryKey::writeKey(key, { { QStringLiteral("Top"), 50 } }));
    // The key is opened again so the reader sees the rewritten file.
    ASSERT_TRUE(reader.openKeyReadOnly(key));
    EXPECT_FALSE(reader.valueExists(QStringLiteral("Left")));
    EXPECT_EQ(reader.readInteger(QStringLiteral("Top")), 50);
}

} // namespace
