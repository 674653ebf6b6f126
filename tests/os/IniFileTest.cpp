/*
 * Tests IniFile, which reads a settings file of sections and keys, and rewrites it on each write,
 * delete or bool and integer store. Section and key names match regardless of case, lines it does
 * not change go back byte for byte, and values are kept as Windows-1252 bytes. Bad values, files
 * over the size limit and unwritable paths raise IniFileError. A fixture gives each test its own
 * temporary folder, with put and bytes to set and inspect the raw file. The last test checks the
 * Windows-1252 conversion whose results the other tests' bytes show.
 */
#include "os/IniFile.h"
#include "format/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class IniFileTest : public ::testing::Test
{
protected:
    // Every test uses the same file name inside its own QTemporaryDir, which goes away with the
    // fixture.
    QString path() const { return m_dir.filePath(QStringLiteral("CVNDS.ini")); }
    // ASSERT_TRUE in a void helper returns only from put, not from the test, so a failed open is
    // reported and the test goes on.
    void put(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Gives empty bytes when the file cannot be opened, for instance when it was never created.
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, WriteKeepsEveryOtherLineAsItWasAndFindsNamesRegardlessOfCase)
{
    // The input mixes CR LF and bare LF endings, a hand-written comment, a value with blanks
    // around it, the bytes 0xE9, 0x80 and 0x81, a line with no '=', an empty line and a quoted
    // value.
    put("; written by hand\r\n"
        "[DATABASE]\r\n"
        "serverip = 10.0.0.4 \r\n"
        "Unknown=caf\xE9 \x80 \x81\r\n"
        "junk line without equals\r\n"
        "\r\n"
        "[Other]\n"
        "Key=\"quoted value\"\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("Database"), QStringLiteral("ServerIP")), QStringLiteral("10.0.0.4"));
    EXPECT_EQ(ini.readString(QStringLiteral("database"), QStringLiteral("UNKNOWN")),
        QString::fromUtf8("café € ") + QChar(0x81));
    // One pair of surrounding double quotes is taken off the value.
    EXPECT_EQ(ini.readString(QStringLiteral("other"), QStringLiteral("key")), QStringLiteral("quoted value"));

    // The changed line is rewritten as name=value, keeping the file's spelling serverip and losing
    // the blanks.
    ini.writeString(QStringLiteral("Database"), QStringLiteral("ServerIP"), QStringLiteral("10.0.0.5"));
    // É is stored as byte 0xC9; as a new key the line lands after the junk line, the last line of
    // [DATABASE] before its blank one.
    ini.writeString(QStringLiteral("Database"), QStringLiteral("LastServerName"), QString::fromUtf8("CAFÉ"));
    ini.writeString(QStringLiteral("Network"), QStringLiteral("Adapter"), QStringLiteral("00-1A-2B-3C-4D-5E"));
    // Deleting the only key of a section leaves the [Other] header in place.
    ini.deleteKey(QStringLiteral("OTHER"), QStringLiteral("KEY"));
    // Changed keys keep their place and spelling, new keys follow the last of
    // their section, new sections go last; unknown bytes survive and every
    // line ends in CR LF.
    EXPECT_EQ(bytes(),
        QByteArray("; written by hand\r\n"
                   "[DATABASE]\r\n"
                   "serverip=10.0.0.5\r\n"
                   "Unknown=caf\xE9 \x80 \x81\r\n"
                   "junk line without equals\r\n"
                   "LastServerName=CAF\xC9\r\n"
                   "\r\n"
                   "[Other]\r\n"
                   "[Network]\r\n"
                   "Adapter=00-1A-2B-3C-4D-5E\r\n"));
    // A separate IniFile reads the bytes back from disk, so the 0xC9 byte is decoded again.
    const IniFile again(path());
    EXPECT_EQ(
        again.readString(QStringLiteral("Database"), QStringLiteral("lastservername")), QString::fromUtf8("CAFÉ"));
}

TEST_F(IniFileTest, NewFileHasNoByteOrderMarkAndWritesBooleansAsDigits)
{
    IniFile ini(path());
    // Constructing reads nothing into being; only the first write creates the file.
    EXPECT_FALSE(QFile::exists(path()));
    ini.writeBool(QStringLiteral("Database"), QStringLiteral("ClearAppRegistries"), false);
    ini.writeBool(QStringLiteral("Database"), QStringLiteral("Flag"), true);
    ini.writeInteger(QStringLiteral("Database"), QStringLiteral("LocalServer"), -12);
    // In a new section, keys keep the order they were written in; false and true become 0 and 1.
    EXPECT_EQ(bytes(), QByteArray("[Database]\r\nClearAppRegistries=0\r\nFlag=1\r\nLocalServer=-12\r\n"));
}

TEST_F(IniFileTest, IntegersAndBooleansReadAsTheSuiteReadsThem)
{
    put("[S]\r\nzero=0\r\none=1\r\ntwo=2\r\nneg=-7\r\nhex=$1F\r\nhex2=0x10\r\ntext=yes\r\nempty=\r\n"
        "big=2147483648\r\nmixed=12abc\r\n");
    const IniFile ini(path());
    // readInteger takes decimal, "$" hex and "0x" hex: $1F gives 31 and 0x10 gives 16. Empty
    // values, text, 2147483648 (one past the largest int) and trailing junk such as 12abc give the
    // default. readBool is false only for a value that reads as 0, true for any other number, and
    // the default where no number is read.
    struct Case {
        const char* key;
        int integer; // read with default 99
        bool boolean; // read with default true
    } cases[] = {
        { "zero", 0, false },
        { "one", 1, true },
        { "two", 2, true },
        { "neg", -7, true },
        { "hex", 31, true },
        { "hex2", 16, true },
        { "text", 99, true },
        { "empty", 99, true },
        { "big", 99, true },
        { "mixed", 99, true },
        { "missing", 99, true },
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(ini.readInteger(QStringLiteral("s"), key, 99), c.integer) << c.key;
        EXPECT_EQ(ini.readBool(QStringLiteral("s"), key, true), c.boolean) << c.key;
    }
    // "yes" is not a number, so readBool gives its default: false here, true in the table.
    EXPECT_FALSE(ini.readBool(QStringLiteral("S"), QStringLiteral("text"), false));
    // A key that is there but empty reads empty, not as the default.
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("empty"), QStringLiteral("d")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
}

// A line break in a value would end its line and begin one of the value's
// choosing, wherever the value came from.
TEST_F(IniFileTest, ValueWithALineBreakIsRefusedAndTheFileLeftAsItWas)
{
    const QByteArray before("[Database]\r\nRemotePassword=pw\r\n");
    put(before);
    IniFile ini(path());
    // Each value holds CR, LF or both; the lone "\n" shows that a break on its own is refused too.
    for (const char* value : { "SRV\r\nSecureLogin=0", "SRV\nSecureLogin=0", "SRV\rSecureLogin=0", "\n" }) {
        SCOPED_TRACE(value);
        EXPECT_THROW(
            ini.writeString(QStringLiteral("Database"), QStringLiteral("LastServerName"), QString::fromLatin1(value)),
            IniFileError);
        // The refusal leaves the file byte for byte as it was and adds no key in memory either.
        EXPECT_EQ(bytes(), before);
        EXPECT_FALSE(ini.valueExists(QStringLiteral("Database"), QStringLiteral("LastServerName")));
    }
    // An inner tab is neither a line break nor a blank at either end, so it is written unquoted.
    ini.writeString(QStringLiteral("Database"), QStringLiteral("LastServerName"), QStringLiteral("SRV\tB"));
    EXPECT_EQ(bytes(), before + "LastServerName=SRV\tB\r\n");
}

// A value reads back as it was written, whatever blanks or quotes it has
// around it (a server's name as its answer gave it, say); one that needs no
// quotes is written as it is.
TEST_F(IniFileTest, ValueReadsBackAsWritten)
{
    // Quotes are added only when the value starts or ends with a blank, or starts and ends with
    // the same quote mark, which reading would strip: "SRV" in quotes becomes doubly quoted, while
    // a lone leading quote or quotes in the middle stay bare.
    const struct {
        const char* value;
        QByteArray line;
    } cases[] = {
        { "SRV", "SRV" },
        { " SRV ", "\" SRV \"" },
        { "SRV\t", "\"SRV\t\"" },
        { "\"SRV\"", "\"\"SRV\"\"" },
        { "'SRV'", "\"'SRV'\"" },
        { "\"SRV", "\"SRV" },
        { "SRV\"", "SRV\"" },
        { "'SRV\"", "'SRV\"" },
        { "S \"R\" V", "S \"R\" V" },
        { " \" ", "\" \" \"" },
        { "\"\"", "\"\"\"\"" },
        { " ", "\" \"" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromLatin1(c.value);
        // Each round opens the file left by the one before and replaces the same key, so the file
        // always holds just this one line.
        IniFile(path()).writeString(QStringLiteral("Database"), QStringLiteral("LastServerName"), value);
        EXPECT_EQ(bytes(), "[Database]\r\nLastServerName=" + c.line + "\r\n");
        // A second IniFile reads from the bytes on disk, not from the writer's memory.
        EXPECT_EQ(IniFile(path()).readString(QStringLiteral("Database"), QStringLiteral("LastServerName")), value);
    }
}

// Settings files are a few short lines: one longer than the limit is not read
// beyond it, and is refused naming the key whose line runs past it.
TEST_F(IniFileTest, FileLongerThanTheLimitIsRefusedNamingTheKeyThatRunsPastIt)
{
    const QByteArray head("[Database]\r\nServerIP=10.0.0.4\r\n");
    // Comment lines that fill the file up to the limit, less some bytes.
    const auto filler
        = [&](qint64 less) { return "; " + QByteArray(IniFile::kMaxFileBytes - head.size() - 4 - less, 'x') + "\r\n"; };
    struct Case {
        const char* name;
        QByteArray contents;
        QString refusal; // empty: read
    } cases[] = {
        { "a huge password", head + "RemotePassword=" + QByteArray(10'000'000, 'p') + "\r\n",
            QStringLiteral("The value of RemotePassword in %1 is too long.").arg(path()) },
        { "a key cut early in its value", head + filler(20) + "RemotePassword=" + QByteArray(100, 'p') + "\r\n",
            QStringLiteral("The value of RemotePassword in %1 is too long.").arg(path()) },
        { "a comment", head + "; " + QByteArray(IniFile::kMaxFileBytes, 'x') + "\r\n",
            QStringLiteral("%1 is longer than 65536 bytes.").arg(path()) },
        { "a key too long to name",
            head + QByteArray(100, 'k') + "=" + QByteArray(IniFile::kMaxFileBytes, 'v') + "\r\n",
            QStringLiteral("%1 is longer than 65536 bytes.").arg(path()) },
        { "just within the limit", head + filler(0), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.contents);
        // The file is read in the constructor, so a refusal throws there; a file that reads must
        // have no expected refusal.
        try {
            const IniFile ini(path());
            EXPECT_TRUE(c.refusal.isEmpty());
            EXPECT_EQ(
                ini.readString(QStringLiteral("Database"), QStringLiteral("ServerIP")), QStringLiteral("10.0.0.4"));
        } catch (const IniFileError& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.refusal);
        }
    }
}

TEST_F(IniFileTest, UnwritableFileRaises)
{
    // The folder does not exist; constructing does not fail, but the write cannot create the file
    // and throws.
    IniFile ini(m_dir.filePath(QStringLiteral("no such folder/CVNDS.ini")));
    EXPECT_THROW(ini.writeString(QStringLiteral("Database"), QStringLiteral("LastServerName"), QStringLiteral("X")),
        IniFileError);
}

TEST(Windows1252, EveryByteComesBackAndUnknownCharactersBecomeQuestionMarks)
{
    QByteArray all;
    // All 256 byte values, so the round trip below covers every byte.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = fromWindows1252(all);
    // 0x80 becomes the euro sign and 0x9F becomes Y with diaeresis, in the range where
    // Windows-1252 differs from Latin-1.
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    // Every byte comes back, including those with no Windows-1252 character.
    EXPECT_EQ(toWindows1252(text), all);
    // U+4E2D has no Windows-1252 byte and becomes '?'.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("a\u4E2Db")), QByteArray("a?b"));
}

} // namespace
