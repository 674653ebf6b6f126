/*
 * Connects to the data server, opens the application databases and, at start-up, creates the data
 * module and handles a waiting update. OpenAppConnection closes any earlier connections, connects
 * the session, opens the data and system databases, probes ProgramOptions and Audit with zero-row
 * queries, and then sets the local clock from the server. CreateDataModuleAndConnect drives that
 * sequence and, on failure, reports the text held in FServerName.
 */
#include "data/dmCVNMain.h"

#include "data/FindServer.h"
#include "widgets/MessageSink.h"

#include <QCoreApplication>
#include <QString>

bool TDataModuleMain::ConnectSession()
{
    QString serverName;
    QString status;
    bool isLocal = false;
    const bool connected
        = ConnectToDataServer(QStringLiteral("CVN"), false, serverName, sesAppSession, isLocal, status, false);
    // On failure, or when no server name comes back, the connect call's status text is kept
    // instead, so ServerName() can explain a refused connection.
    FServerName = connected && !serverName.isEmpty() ? serverName : status;
    return connected;
}

bool TDataModuleMain::OpenAppConnection()
{
    CloseAppConnections();
    if (!ConnectSession())
        return false;
    QString tableName;
    bool result = true;
    try {
        FDataAlias = GetDataAlias();
        DatabaseApp = sesAppSession.openDatabase(FDataAlias, DbConnection::Data);
        DatabaseSystem = sesAppSession.openDatabase(QStringLiteral("CVN System Data"), DbConnection::System);
        // The two shared tables must be readable before anything else runs.
        for (const QString& table : { QStringLiteral("ProgramOptions"), QStringLiteral("Audit") }) {
            // Held outside the loop so the catch can name the table whose probe failed; a failure
            // while opening the databases leaves it empty.
            tableName = table;
            DbQuery probe(DatabaseApp, QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(quoteIdentifier(table)));
            probe.exec();
        }
        const QDateTime now = ServerNow();
        // The embedded server is this workstation: its clock is already the server's.
        if (!sesAppSession.server().dialect().isEmbedded())
            SetLocalTimeTo(now);
    } catch (const DbError&) {
        appMessages().show(
            MessageType::Plain, QStringLiteral("Database error when attempting to open %1 table.").arg(tableName));
        result = false;
    }
    return result;
}

bool CreateDataModuleAndConnect()
{
    DataModuleMain = new TDataModuleMain(QCoreApplication::instance());
    if (DataModuleMain->DatabaseApp.isOpen())
        appMessages().show(
            MessageType::Plain, QStringLiteral("WARNING: sesAppSession is not DISABLED! Contact support."));
    if (!DataModuleMain->OpenAppConnection()) {
        appMessages().show(MessageType::Error,
            QStringLiteral("Data connection error: \n%1\nCheck database server log for more information.")
                .arg(DataModuleMain->ServerName()));
        return false;
    }
    if (!DataModuleMain->IsNewerVersionAvailable())
        return true;
    // A started updater ends this run, so false tells the caller to stop; a failed launch is
    // reported and the program carries on without updating.
    if (DataModuleMain->LaunchBuildFetch())
        return false;
    appMessages().show(MessageType::Error,
        QStringLiteral("A newer version of this software is available to be automatically installed, \r\n"
                       "but the installation (BuildFetch.exe) program could not be run.\r\n(%1)\r\n\r\n"
                       "This program will continue to run now without updating.")
            .arg(DataModuleMain->launchErrorMessage()));
    return true;
}
