// Where the print service is looked for, whether it answers, and what a
// failed print says when it does not.

#include "reportengine/PrintService.h"
#include "reportengine/ReportEngine.h"
#include "support/EnvironmentOverride.h"
#include "support/Fakes.h"

#include <QLocalServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

TEST(PrintService, AddressFollowsCupsServerAndIppPort)
{
    // Each case pairs CUPS_SERVER and an optional IPP_PORT with the socket path, host and port the
    // lookup should give. An empty socket path means a network address. Port 0 with an empty host
    // means the local socket form, where no host or port applies.
    struct Case {
        const char* server;
        const char* ippPort;
        const char* socketPath;
        const char* host;
        quint16 port;
    };
    // Traced: "printhost:6330" with IPP_PORT 6320 gives 6330, so a port in CUPS_SERVER beats
    // IPP_PORT. "printhost" with neither gives 631. The text after a slash is dropped, brackets
    // come off an IPv6 host, and a value starting with "/" becomes a socket path.
    const Case cases[] = {
        { "127.0.0.1:6310", nullptr, "", "127.0.0.1", 6310 },
        { "printhost", nullptr, "", "printhost", 631 },
        { "printhost", "6320", "", "printhost", 6320 },
        { "printhost:6330", "6320", "", "printhost", 6330 },
        { "printhost/version=1.1", nullptr, "", "printhost", 631 },
        { "[::1]:6311", nullptr, "", "::1", 6311 },
        { "/tmp/cups-test.sock", nullptr, "/tmp/cups-test.sock", "", 0 },
        // A port is decimal digits only; anything else leaves the default.
        { "printhost:0x10", nullptr, "", "printhost:0x10", 631 },
        { "printhost:+6330", nullptr, "", "printhost:+6330", 631 },
        { "printhost", " 6320", "", "printhost", 631 },
        { "printhost", "0x10", "", "printhost", 631 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EnvironmentOverride env("CUPS_SERVER", c.server);
        // IPP_PORT is set or unset on every pass, so a value left in the environment, or one from
        // an earlier case, never decides the port.
        if (c.ippPort)
            env.set("IPP_PORT", c.ippPort);
        else
            env.unset("IPP_PORT");
        const PrintServiceAddress address = printServiceAddress();
        EXPECT_EQ(address.socketPath, QString::fromLatin1(c.socketPath));
        EXPECT_EQ(address.host, QString::fromLatin1(c.host));
        EXPECT_EQ(address.port, c.port);
    }
}

TEST(PrintService, ReachableOnlyWhileSomethingListens)
{
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    // listen() with no port lets the system choose one, so the address is built from serverPort()
    // afterwards.
    const QByteArray tcpAddress = "127.0.0.1:" + QByteArray::number(tcp.serverPort());
    {
        EnvironmentOverride env("CUPS_SERVER", tcpAddress);
        EXPECT_TRUE(printServiceReachable());
        // The same override covers both checks, so the false answer after close() shows that
        // reachability is probed on each call and not remembered.
        tcp.close();
        EXPECT_FALSE(printServiceReachable());
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cups.sock"));
    EnvironmentOverride env("CUPS_SERVER", path.toUtf8());
    // The path is inside a fresh temporary directory, so no file is there until the QLocalServer
    // listens on it.
    EXPECT_FALSE(printServiceReachable()) << "no socket yet";
    QLocalServer local;
    ASSERT_TRUE(local.listen(path));
    EXPECT_TRUE(printServiceReachable());
}

// A stopped print service is told as such, not as a queue it does not know.
TEST(PrintService, UnreachableServiceIsWhatAFailedPrintSays)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray address = "127.0.0.1:" + QByteArray::number(closed.serverPort());
    // Listening and then closing gives a local port with nothing behind it, without guessing a
    // free number.
    closed.close();
    EnvironmentOverride env("CUPS_SERVER", address);

    ReportDocument doc;
    doc.pageSizeMm = QSizeF(80, 50);
    doc.pages.resize(1);
    const ReportOutput queue = ReportOutput::printer(QStringLiteral("NoSuchQueue-cvn"));
    const QString expected
        = QStringLiteral("The print service (CUPS) cannot be reached, so nothing was printed on \"NoSuchQueue-cvn\"");
    // The early check and the full print must give the same message, so a stopped service is never
    // reported as an unknown queue.
    for (const bool draw : { false, true }) {
        SCOPED_TRACE(draw ? "printing" : "checking");
        try {
            if (draw)
                printReportDocument(doc, queue, QStringLiteral("Test"));
            else
                checkReportOutput(queue);
            // Reached only when neither call threw.
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
}

} // namespace
