#include "discovery/DiscoveryProtocol.h"
#include "support/LoopbackResponder.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace
{

// The beacon beside the executable under test, answering for a server on
// 127.0.0.2; queries come from 127.0.0.1.
TEST(DbBeacon, AnswersAQueryFromTheServersAddressInTheFormTheWorkstationReads)
{
    const quint16 queryPort = freeUdpPort();
    QUdpSocket answers;
    ASSERT_TRUE(answers.bind(QHostAddress::LocalHost, 0));

    QProcess beacon;
    beacon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    beacon.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../cvn-dbbeacon"),
        { QStringLiteral("--name"), QStringLiteral("BACKOFFICE"), QStringLiteral("--main-port"), QStringLiteral("5432"),
            QStringLiteral("--admin-port"), QStringLiteral("5433"), QStringLiteral("--server-version"),
            QStringLiteral("2.1"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--address"),
            QStringLiteral("127.0.0.2"), QStringLiteral("--query-port"), QString::number(queryPort),
            QStringLiteral("--answer-port"), QString::number(answers.localPort()) });
    ASSERT_TRUE(beacon.waitForStarted()) << beacon.errorString().toStdString();
    ASSERT_TRUE(beacon.waitForReadyRead(5000)) << "the beacon never said it was listening";

    QUdpSocket asker;
    ASSERT_TRUE(asker.bind(QHostAddress::LocalHost, 0));
    // Not a query: no answer.
    asker.writeDatagram("Hello there", QHostAddress::LocalHost, queryPort);
    asker.writeDatagram(discoveryQuery(QStringLiteral("CVN")), QHostAddress::LocalHost, queryPort);

    QList<QNetworkDatagram> heard;
    for (int i = 0; i < 20 && heard.size() < 2; ++i) {
        if (answers.waitForReadyRead(100)) {
            while (answers.hasPendingDatagrams())
                heard << answers.receiveDatagram();
        }
    }
    beacon.kill();
    beacon.waitForFinished();

    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(QHostAddress(heard[0].senderAddress().toIPv4Address()), QHostAddress(QStringLiteral("127.0.0.2")));
    const QString text = QString::fromLatin1(heard[0].data());
    EXPECT_EQ(text, QStringLiteral("dbsFound:BACKOFFICE`5432~5433#2.1"));
    const ServerEntryParts parts = parseServerEntryText(QStringLiteral("127.0.0.2=") + text);
    EXPECT_TRUE(parts.complete);
    EXPECT_EQ(parts.name, QStringLiteral("BACKOFFICE"));
    EXPECT_EQ(parts.mainPort, 5432);
}

} // namespace
