// Files kept when they can be: written as the suite writes text, and a folder
// that cannot be written told once per run.

#include "data/BestEffortFiles.h"
#include "support/Fakes.h"
#include "support/FileModes.h"
#include "support/UnwritableFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BestEffortFilesTest, ReplacesTheFileWithWindows1252LinesEndedByCrLf)
{
    FakeMessages messages;
    TestBestEffortFiles files;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    ASSERT_TRUE(files.save(path, { QStringLiteral("first line that goes"), QStringLiteral("x") }));
    ASSERT_TRUE(files.save(path, { QStringLiteral("caf\u00e9 \u20ac"), QString() }));
    EXPECT_EQ(contents(path), QByteArray("caf\xe9 \x80\r\n\r\n"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(BestEffortFilesTest, FilesThatCannotBeWrittenAreToldOncePerRun)
{
    FakeMessages messages;
    TestBestEffortFiles files;
    const UnwritableFolder folder;
    const QString trace = folder.path() + QStringLiteral("/SDTraceLog.txt");
    EXPECT_FALSE(files.save(trace, { QStringLiteral("line") }));
    EXPECT_FALSE(files.save(trace, { QStringLiteral("line"), QStringLiteral("another") }));
    EXPECT_FALSE(files.save(folder.path() + QStringLiteral("/TimeClockStartUp.txt"), { QStringLiteral("start") }));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].first, MessageType::Warning);
    EXPECT_TRUE(messages.shown[0].second.startsWith(QStringLiteral("Cannot create file \"%1\"").arg(trace)))
        << messages.shown[0].second.toStdString();

    // A file that can be written is still written after the failure.
    QTemporaryDir dir;
    EXPECT_TRUE(files.save(dir.filePath(QStringLiteral("marker.txt")), { QStringLiteral("start") }));
    EXPECT_EQ(messages.shown.size(), 1);
}

// The trace says where the server is and the marker when the program ran:
// the user's alone, also when an earlier version left them readable.
TEST(BestEffortFilesTest, FilesAreTheOwnersAlone)
{
    const LooseUmask umask;
    FakeMessages messages;
    TestBestEffortFiles files;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SDTraceLog.txt"));
    ASSERT_TRUE(files.save(path, { QStringLiteral("line") }));
    EXPECT_EQ(modeOf(path), 0600);
    setMode(path, 0644);
    ASSERT_TRUE(files.save(path, { QStringLiteral("line") }));
    EXPECT_EQ(modeOf(path), 0600);
}

} // namespace
