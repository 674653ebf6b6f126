// The settings files the program writes are its user's alone.

#include "os/PrivateFiles.h"
#include "os/IniFile.h"
#include "os/RegistryKey.h"
#include "support/EnvironmentOverride.h"
#include "support/FileModes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Pairs a label for SCOPED_TRACE with a function that writes one kind of settings file under a
// given folder, so each test runs once per kind.
struct Writer {
    const char* name;
    // Writes the file at its place under the config folder and names it.
    std::function<QString(const QString& config)> write;
};

const Writer kWriters[] = {
    { "settings file",
        [](const QString& config) {
            const QString path = config + QStringLiteral("/CVNDS.ini");
            // The password is written to the INI file at the folder's top level.
            IniFile(path).writeString(
                QStringLiteral("Database"), QStringLiteral("RemotePassword"), QStringLiteral("secret"));
            return path;
        } },
    { "registry file",
        [](const QString& config) {
            // XDG_CONFIG_HOME is set to the temporary folder, so the registry file lands under it
            // as Corvane/RepDesigner.reg.
            const EnvironmentOverride home("XDG_CONFIG_HOME", QFile::encodeName(config));
            EXPECT_TRUE(RegistryKey::writeKey(
                QStringLiteral("\\software\\Corvane\\RepDesigner"), { { QStringLiteral("Left"), 100 } }));
            return config + QStringLiteral("/Corvane/RepDesigner.reg");
        } },
};

TEST(PrivateFilesTest, SettingsFilesAreCreatedForTheirOwnerAlone)
{
    const LooseUmask umask;
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir dir;
        const QString path = writer.write(dir.path());
        // 0600 is read and write for the owner, with nothing for group or others.
        EXPECT_EQ(modeOf(path), 0600);
        // Written again, as the program does whenever a value changes.
        EXPECT_EQ(modeOf(writer.write(dir.path())), 0600);
    }
    // The folder the registry file needs is made for the owner too.
    QTemporaryDir dir;
    // kWriters[1] is the registry writer, whose Corvane folder does not exist yet in a fresh
    // temporary folder.
    kWriters[1].write(dir.path());
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("Corvane"))), 0700);
}

TEST(PrivateFilesTest, AFileWrittenAgainLosesWhatOthersCouldDo)
{
    const LooseUmask umask;
    for (const Writer& writer : kWriters) {
        // Each mode gives group or others some right; writing the file again must take all of them
        // away.
        for (const int before : { 0644, 0666, 0640, 0604 }) {
            SCOPED_TRACE(std::string(writer.name) + " " + std::to_string(before));
            QTemporaryDir dir;
            const QString path = writer.write(dir.path());
            setMode(path, before);
            writer.write(dir.path());
            EXPECT_EQ(modeOf(path), 0600);
        }
    }
}

TEST(PrivateFilesTest, AFileOtherLibrariesWriteIsMadePrivateAndKeepsAStricterMode)
{
    const LooseUmask umask;
    // -1 means no file beforehand, and it is created as 0600. Wider modes are cut to 0600, 0755's
    // execute bits included, while 0400, 0200 and 0 already give less and stay as they are.
    const std::pair<int, int> cases[] = { { -1, 0600 }, { 0644, 0600 }, { 0755, 0600 }, { 0640, 0600 }, { 0600, 0600 },
        { 0400, 0400 }, { 0200, 0200 }, { 0, 0 } };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CVN Data.db"));
        if (before >= 0) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("kept");
            file.close();
            setMode(path, before);
        }
        EXPECT_TRUE(makePrivateFile(path));
        EXPECT_EQ(modeOf(path), after);
        // A file that makePrivateFile creates is empty; an existing one keeps its 4 bytes.
        EXPECT_EQ(QFileInfo(path).size(), before >= 0 ? 4 : 0) << "an existing file keeps what it holds";
    }
}

TEST(PrivateFilesTest, MissingFoldersAreMadeForTheOwnerAndExistingOnesStayAsTheyAre)
{
    const LooseUmask umask;
    QTemporaryDir dir;
    // The parent is set to 0755 to show that only folders makePrivateFolder creates get 0700.
    setMode(dir.path(), 0755);
    const QString deep = dir.filePath(QStringLiteral("config/cvn-timeclock"));
    ASSERT_TRUE(makePrivateFolder(deep));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("config"))), 0700);
    EXPECT_EQ(modeOf(deep), 0700);
    EXPECT_EQ(modeOf(dir.path()), 0755);
    // A trailing slash names the same folder, which now exists, and still succeeds.
    EXPECT_TRUE(makePrivateFolder(deep + u'/'));

    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file in the way fails, as does any path beneath it.
    EXPECT_FALSE(makePrivateFolder(file.fileName()));
    EXPECT_FALSE(makePrivateFolder(file.fileName() + QStringLiteral("/below")));
}

} // namespace
