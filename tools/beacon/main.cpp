/*
 * Command-line entry for the discovery beacon. It parses the name, ports, version and addresses
 * into DiscoveryBeacon::Settings and rejects bad values with exit code 2. It then starts the
 * beacon and exits with 1 if binding fails. Otherwise it prints where it listens and runs the Qt
 * event loop, in which the beacon answers queries as they arrive.
 */
#include "beacon/DiscoveryBeacon.h"
#include "format/NumberText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostInfo>
#include <cstdio>

namespace
{

// Flushes after every line so that messages appear at once and in order, even when the output goes
// to a pipe or a log.
void print(FILE* to, const QString& text)
{
    std::fputs(qPrintable(text + u'\n'), to);
    std::fflush(to);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cvn-dbbeacon"));
    // CVN_VERSION comes from the build; it feeds both --version and the default announced version.
    QCoreApplication::setApplicationVersion(QStringLiteral(CVN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Answers the time clock's server discovery beside a PostgreSQL server: each query heard on the query "
        "port is answered with the server's name, ports and version, sent to the asking address on the answer "
        "port."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The default name is read from QHostInfo when the option is built, so it is this computer's
    // name at start-up.
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Server name (default: this computer's)."),
        QStringLiteral("name"), QHostInfo::localHostName());
    const QCommandLineOption mainPort(QStringLiteral("main-port"),
        QStringLiteral("The PostgreSQL server's port (default 22007)."), QStringLiteral("port"),
        QStringLiteral("22007"));
    const QCommandLineOption adminPort(QStringLiteral("admin-port"),
        QStringLiteral("Administration port announced (default 22008)."), QStringLiteral("port"),
        QStringLiteral("22008"));
    const QCommandLineOption version(QStringLiteral("server-version"),
        QStringLiteral("Version text announced (default: this build's)."), QStringLiteral("text"),
        QStringLiteral(CVN_VERSION));
    const QCommandLineOption listen(QStringLiteral("listen"),
        QStringLiteral("Address to hear queries on (default 0.0.0.0, the only one "
                       "that hears broadcasts)."),
        QStringLiteral("address"), QStringLiteral("0.0.0.0"));
    // This option has no default value. isSet below tells whether it was given; when it was not,
    // answerAddress stays null.
    const QCommandLineOption address(QStringLiteral("address"),
        QStringLiteral("The server's address, which answers are sent from (default: "
                       "the system's choice)."),
        QStringLiteral("address"));
    const QCommandLineOption queryPort(QStringLiteral("query-port"), QStringLiteral("Query port (default 22009)."),
        QStringLiteral("port"), QStringLiteral("22009"));
    const QCommandLineOption answerPort(QStringLiteral("answer-port"), QStringLiteral("Answer port (default 22010)."),
        QStringLiteral("port"), QStringLiteral("22010"));
    parser.addOptions({ name, mainPort, adminPort, version, listen, address, queryPort, answerPort });
    // process handles --help and --version itself and ends the program on unknown options, so the
    // code below sees only parsed values.
    parser.process(app);

    DiscoveryBeacon::Settings settings;
    settings.name = parser.value(name);
    settings.version = parser.value(version);
    // parsePort writes into a quint16, while Settings keeps the two announced ports as int, so
    // this temporary carries each of them in turn. The query and answer ports are quint16 and are
    // parsed in place. The && chain stops at the first bad port, and the program then exits with
    // 2, so later ports left at their defaults are never used.
    quint16 port = 0;
    bool ok = parsePort(parser.value(mainPort), port);
    settings.mainPort = port;
    ok = ok && parsePort(parser.value(adminPort), port);
    settings.adminPort = port;
    ok = ok && parsePort(parser.value(queryPort), settings.queryPort)
        && parsePort(parser.value(answerPort), settings.answerPort);
    if (!ok) {
        print(stderr, QStringLiteral("cvn-dbbeacon: ports must be decimal numbers from 0 to 65535."));
        return 2;
    }
    // An empty name, or a name with any of these three characters, is refused before anything is
    // bound.
    if (settings.name.isEmpty() || settings.name.contains(u'`') || settings.name.contains(u'~')
        || settings.name.contains(u'#')) {
        print(stderr, QStringLiteral("cvn-dbbeacon: the name must not be empty nor hold ` ~ or #."));
        return 2;
    }
    // A string that does not parse gives a null QHostAddress, whose protocol is not IPv4. The same
    // test therefore rejects both typing errors and IPv6 addresses.
    settings.listenAddress = QHostAddress(parser.value(listen));
    if (settings.listenAddress.protocol() != QAbstractSocket::IPv4Protocol) {
        print(stderr, QStringLiteral("cvn-dbbeacon: --listen needs an IPv4 address."));
        return 2;
    }
    // The address is checked only when the option was given; a null answerAddress is what
    // DiscoveryBeacon reads as "let the system choose".
    if (parser.isSet(address)) {
        settings.answerAddress = QHostAddress(parser.value(address));
        if (settings.answerAddress.protocol() != QAbstractSocket::IPv4Protocol) {
            print(stderr, QStringLiteral("cvn-dbbeacon: --address needs an IPv4 address."));
            return 2;
        }
    }

    DiscoveryBeacon beacon(settings);
    // The socket's own error text is passed on, for example when the query port cannot be bound.
    if (!beacon.start()) {
        print(stderr, QStringLiteral("cvn-dbbeacon: %1").arg(beacon.errorString()));
        return 1;
    }
    print(stdout,
        QStringLiteral("cvn-dbbeacon: answering for %1 (port %2) on UDP %3:%4")
            .arg(settings.name)
            .arg(settings.mainPort)
            .arg(settings.listenAddress.toString())
            .arg(settings.queryPort));
    // Nothing here calls quit, so the beacon keeps answering until the process is stopped.
    return app.exec();
}
