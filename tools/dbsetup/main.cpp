#include "dbsetup/DemoData.h"
#include "dbsetup/Schema.h"
#include "dbsetup/ServerOnThisMachine.h"

#include "db/Clock.h"
#include "db/PostgresDialect.h"
#include "db/ServerCertificate.h"
#include "format/NumberText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace
{

void print(FILE* to, const QString& text)
{
    std::fputs(qPrintable(text + u'\n'), to);
}

// The PostgreSQL databases and the workstations' roles must exist before the tables go in.
void ensurePostgresDatabase(const DbServer& server, const QString& name, const QString& sessionPassword)
{
    const QString connection = QStringLiteral("dbsetup-admin");
    Database admin = Database::open(server, QStringLiteral("postgres"), connection);
    ensureSessionRoles(admin, sessionPassword);
    DbQuery exists(admin, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
    exists.bind(name).exec();
    if (!exists.next())
        admin.execute(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(name)));
    Database::close(connection);
}

// The administrator's and the workstations' passwords. A command line is seen
// by every local user while the program runs; the environment and standard
// input are not.
const QString kPasswordVariable = QStringLiteral("CVN_DBSETUP_PASSWORD");
const QString kSessionPasswordVariable = QStringLiteral("CVN_DBSETUP_SESSION_PASSWORD");

QString stdinLine(QTextStream& in)
{
    QString line = in.readLine();
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    forgetLibpqEnvironment();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cvn-dbsetup"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CVN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates the suite's databases (\"CVN Data\" or \"CVN Sample\", \"CVN System Data\", \"Install\") with "
        "their tables, on SQLite files or a PostgreSQL server. Running it again changes nothing."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption engine(QStringLiteral("engine"), QStringLiteral("sqlite or postgres (default sqlite)."),
        QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QCommandLineOption folder(
        QStringLiteral("folder"), QStringLiteral("SQLite: the data folder."), QStringLiteral("dir"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("PostgreSQL: server address."),
        QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("PostgreSQL: port (default 22007)."),
        QStringLiteral("port"), QStringLiteral("22007"));
    const QCommandLineOption serverCertificate(QStringLiteral("server-certificate"),
        QStringLiteral("PostgreSQL: the server's certificate (a PEM file, a copy of its ssl_cert_file); only the "
                       "server holding its key gets the password. Without it, --host must be this machine itself."),
        QStringLiteral("file"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("PostgreSQL: role that may create databases."),
        QStringLiteral("user"), QStringLiteral("postgres"));
    const QCommandLineOption password(QStringLiteral("password"),
        QStringLiteral("PostgreSQL: that role's password (else from %1).").arg(kPasswordVariable),
        QStringLiteral("password"));
    const QCommandLineOption sessionPassword(QStringLiteral("session-password"),
        QStringLiteral("PostgreSQL: password given to the workstations' roles "
                       "\"CVN User\" and \"SUser\" when they are created (else from %1).")
            .arg(kSessionPasswordVariable),
        QStringLiteral("password"));
    const QCommandLineOption passwordsStdin(QStringLiteral("passwords-stdin"),
        QStringLiteral("PostgreSQL: read that role's password from the first line of standard input and the "
                       "workstations' from the second."));
    const QCommandLineOption sample(
        QStringLiteral("sample"), QStringLiteral("Create \"CVN Sample\" in place of \"CVN Data\"."));
    const QCommandLineOption demo(
        QStringLiteral("demo"), QStringLiteral("Load the demo restaurant into empty tables."));
    parser.addOptions({ engine, folder, host, port, serverCertificate, user, password, sessionPassword, passwordsStdin,
        sample, demo });
    parser.process(app);

    DbServer server;
    const SqlDialect* dialect = SqlDialect::named(parser.value(engine));
    if (!dialect) {
        print(stderr, QStringLiteral("cvn-dbsetup: --engine must be sqlite or postgres."));
        return 2;
    }
    server.engine = dialect->engine();
    if (dialect->isEmbedded()) {
        server.dataFolder = parser.value(folder);
        if (server.dataFolder.isEmpty()) {
            print(stderr, QStringLiteral("cvn-dbsetup: --folder is needed for SQLite."));
            return 2;
        }
    } else {
        server.host = parser.value(host);
        quint16 number = 0;
        if (!parsePort(parser.value(port), number) || number == 0) {
            print(stderr, QStringLiteral("cvn-dbsetup: --port must be a number from 1 to 65535."));
            return 2;
        }
        server.port = number;
        server.user = parser.value(user);
        const QString certificate = parser.value(serverCertificate);
        if (!certificate.isEmpty())
            server.serverCertificate = KnownCertificate::read(certificate, DbCertificateSource::Named);
        // A socket carries no TLS to check a certificate over, and is this machine anyway.
        if (certificate.isEmpty() || isSocketFolder(server.host)) {
            const std::optional<DbServer> local = serverOnThisMachine(server);
            if (!local) {
                print(stderr,
                    QStringLiteral("cvn-dbsetup: \"%1\" may be another machine, and without --server-certificate "
                                   "nothing tells its server from a stranger that would take the password. Give the "
                                   "server's certificate with --server-certificate, or run cvn-dbsetup on the server "
                                   "with --host 127.0.0.1. Nothing was sent.")
                        .arg(server.host));
                return 2;
            }
            server = *local;
        }
    }
    QString adminPassword = qEnvironmentVariable(qPrintable(kPasswordVariable));
    QString rolesPassword = qEnvironmentVariable(qPrintable(kSessionPasswordVariable));
    if (parser.isSet(passwordsStdin)) {
        if (parser.isSet(password) || parser.isSet(sessionPassword)) {
            print(stderr,
                QStringLiteral("cvn-dbsetup: --passwords-stdin takes the place of --password and --session-password."));
            return 2;
        }
        QTextStream in(stdin);
        adminPassword = stdinLine(in);
        rolesPassword = stdinLine(in);
    }
    if (parser.isSet(password))
        adminPassword = parser.value(password);
    if (parser.isSet(sessionPassword))
        rolesPassword = parser.value(sessionPassword);
    server.password = adminPassword;

    const QString dataName = parser.isSet(sample) ? QStringLiteral("CVN Sample") : QStringLiteral("CVN Data");
    const QList<QPair<QString, DbRole>> databases = {
        { dataName, DbRole::Data },
        { QStringLiteral("CVN System Data"), DbRole::System },
        { QStringLiteral("Install"), DbRole::Install },
    };
    try {
        // Check every database before writing to any, so a refusal leaves all untouched.
        for (const auto& [name, role] : databases) {
            if (!dialect->isEmbedded())
                ensurePostgresDatabase(server, name, rolesPassword);
            const Database db = Database::open(server, name, name);
            const QString conflict = schemaConflict(db, role);
            if (!conflict.isEmpty()) {
                print(stderr,
                    QStringLiteral("cvn-dbsetup: the database \"%1\" already holds other data: %2. "
                                   "Nothing was changed.")
                        .arg(name, conflict));
                return 1;
            }
        }
        for (const auto& [name, role] : databases)
            createSchema(Database(name), role);
        if (parser.isSet(demo))
            loadDemoData(Database(dataName), Database(QStringLiteral("CVN System Data")), appClock().now().date());
    } catch (const DbError& e) {
        print(stderr, QStringLiteral("cvn-dbsetup: %1").arg(e.message()));
        return 1;
    }
    print(stdout,
        QStringLiteral("cvn-dbsetup: \"%1\", \"CVN System Data\" and \"Install\" are ready%2.")
            .arg(dataName, parser.isSet(demo) ? QStringLiteral(" with the demo restaurant") : QString()));
    return 0;
}
