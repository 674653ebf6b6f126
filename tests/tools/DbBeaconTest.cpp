#include "discovery/DiscoveryProtocol.h"
#include "support/LoopbackResponder.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace
{

struct BeaconRun {
    QString started; // empty when the beacon said it was listening
    QList<QNetworkDatagram> heard;
};

// Runs the beacon beside the executable under test with the given arguments,
// hearing on loopback only, and sends it a stray datagram and one query from
// 127.0.0.1.
BeaconRun askBeacon(const QStringList& arguments)
{
    const quint16 queryPort = freeUdpPort();
    QUdpSocket answers;
    BeaconRun run;
    if (!answers.bind(QHostAddress::LocalHost, 0)) {
        run.started = answers.errorString();
        return run;
    }
    QProcess beacon;
    beacon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    beacon.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../cvn-dbbeacon"),
        arguments
            + QStringList { QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--query-port"),
                QString::number(queryPort), QStringLiteral("--answer-port"), QString::number(answers.localPort()) });
    if (!beacon.waitForStarted())
        run.started = beacon.errorString();
    else if (!beacon.waitForReadyRead(5000))
        run.started = QStringLiteral("the beacon never said it was listening");
    if (!run.started.isEmpty()) {
        beacon.kill();
        beacon.waitForFinished();
        return run;
    }

    QUdpSocket asker;
    asker.bind(QHostAddress::LocalHost, 0);
    // Not a query: no answer.
    asker.writeDatagram("Hello there", QHostAddress::LocalHost, queryPort);
    asker.writeDatagram(discoveryQuery(QStringLiteral("CVN")), QHostAddress::LocalHost, queryPort);
    for (int i = 0; i < 20 && run.heard.size() < 2; ++i) {
        if (answers.waitForReadyRead(100)) {
            while (answers.hasPendingDatagrams())
                run.heard << answers.receiveDatagram();
        }
    }
    beacon.kill();
    beacon.waitForFinished();
    return run;
}

QString sourceText(const QString& path)
{
    QFile file(QStringLiteral(CVN_SOURCE_DIR "/") + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Answering for a server on 127.0.0.2.
TEST(DbBeacon, AnswersAQueryFromTheServersAddressInTheFormTheWorkstationReads)
{
    const BeaconRun run = askBeacon(
        { QStringLiteral("--name"), QStringLiteral("BACKOFFICE"), QStringLiteral("--main-port"), QStringLiteral("5432"),
            QStringLiteral("--admin-port"), QStringLiteral("5433"), QStringLiteral("--server-version"),
            QStringLiteral("2.1"), QStringLiteral("--address"), QStringLiteral("127.0.0.2") });
    ASSERT_TRUE(run.started.isEmpty()) << run.started.toStdString();

    ASSERT_EQ(run.heard.size(), 1);
    EXPECT_EQ(QHostAddress(run.heard[0].senderAddress().toIPv4Address()), QHostAddress(QStringLiteral("127.0.0.2")));
    const QString text = QString::fromLatin1(run.heard[0].data());
    EXPECT_EQ(text, QStringLiteral("dbsFound:BACKOFFICE`5432~5433#2.1"));
    const ServerEntryParts parts = parseServerEntryText(QStringLiteral("127.0.0.2=") + text);
    EXPECT_TRUE(parts.complete);
    EXPECT_EQ(parts.name, QStringLiteral("BACKOFFICE"));
    EXPECT_EQ(parts.mainPort, 5432);
}

// The shipped service starts the beacon where the README installs it, with
// arguments the beacon takes, announcing the server's port.
TEST(DbBeacon, SystemdUnitStartsTheInstalledBeaconOnTheServersPort)
{
    const QString unit = sourceText(QStringLiteral("packaging/systemd/cvn-dbbeacon.service"));
    const QRegularExpressionMatch exec
        = QRegularExpression(QStringLiteral("^ExecStart=(.*)$"), QRegularExpression::MultilineOption).match(unit);
    ASSERT_TRUE(exec.hasMatch()) << "no ExecStart in the unit";
    QStringList command = QProcess::splitCommand(exec.captured(1));
    ASSERT_FALSE(command.isEmpty());
    const QString program = command.takeFirst();
    EXPECT_TRUE(program.endsWith(QStringLiteral("/cvn-dbbeacon"))) << program.toStdString();

    const QString readme = sourceText(QStringLiteral("README.md"));
    const QString directory = program.left(program.lastIndexOf(u'/') + 1);
    EXPECT_TRUE(readme.contains(QStringLiteral("install -m 755 build/cvn-dbbeacon ") + directory))
        << "the README does not install the beacon in " << directory.toStdString();
    EXPECT_TRUE(readme.contains(QStringLiteral("packaging/systemd/cvn-dbbeacon.service")));

    const BeaconRun run = askBeacon(command);
    ASSERT_TRUE(run.started.isEmpty()) << run.started.toStdString();
    ASSERT_EQ(run.heard.size(), 1);
    const ServerEntryParts parts
        = parseServerEntryText(QStringLiteral("127.0.0.1=") + QString::fromLatin1(run.heard[0].data()));
    EXPECT_TRUE(parts.complete);
    EXPECT_EQ(parts.mainPort, 22007);
}

// The ports the beacon announces are the ports workstations read: decimal
// digits only. Anything else stops it before it answers anybody.
TEST(DbBeacon, RefusesAPortThatIsNotDecimalDigits)
{
    for (const char* port : { "0x10", "+5432", " 5432", "65536" }) {
        SCOPED_TRACE(port);
        QProcess beacon;
        beacon.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../cvn-dbbeacon"),
            { QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--query-port"),
                QString::number(freeUdpPort()), QStringLiteral("--main-port"), QString::fromLatin1(port) });
        ASSERT_TRUE(beacon.waitForStarted());
        if (!beacon.waitForFinished(3000)) {
            beacon.kill();
            beacon.waitForFinished();
            ADD_FAILURE() << "the beacon took the port";
            continue;
        }
        EXPECT_EQ(beacon.exitCode(), 2);
        EXPECT_EQ(beacon.readAllStandardError(),
            QByteArray("cvn-dbbeacon: ports must be decimal numbers from 0 to 65535.\n"));
    }
}

} // namespace
