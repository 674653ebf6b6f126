// How the workstation logs in to the server: secure unless its settings say.

#include "data/FindServer.h"
#include "support/EnvironmentOverride.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

TEST(LoginSettingsTest, TheSecureLoginHoldsUnlessTheSettingsRelaxIt)
{
    // The temporary directory serves as the configuration home and holds the sqlite data folder,
    // so GetSettingsFolder resolves inside it and the CVNDS.ini written below is the file that
    // gets read.
    QTemporaryDir config;
    const EnvironmentOverride home("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const EnvironmentOverride engine("CVN_DB_ENGINE", "sqlite");
    const EnvironmentOverride data("CVN_DB_FOLDER", QFile::encodeName(config.filePath(QStringLiteral("data"))));
    QString folder;
    GetSettingsFolder(folder);
    // An empty extra line leaves SecureLogin out and still gives Required; of these cases only
    // SecureLogin=0, whatever the key's case, gives Relaxed.
    const std::pair<const char*, DbLoginSecurity> cases[] = {
        { "", DbLoginSecurity::Required },
        { "SecureLogin=1\r\n", DbLoginSecurity::Required },
        { "SecureLogin=yes\r\n", DbLoginSecurity::Required },
        { "SecureLogin=0\r\n", DbLoginSecurity::Relaxed },
        { "securelogin=0\r\n", DbLoginSecurity::Relaxed },
    };
    for (const auto& [line, security] : cases) {
        SCOPED_TRACE(line);
        QFile settings(folder + QStringLiteral("/CVNDS.ini"));
        // WriteOnly truncates the file, so each case holds only the Database section, the password
        // and its own line.
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray("[Database]\r\nRemotePassword=pw\r\n") + line);
        settings.close();
        EXPECT_EQ(loadDataServerSettings(QStringLiteral("CVN")).loginSecurity, security);
        // The session is given it with the password.
        DbSession session(QStringLiteral("RemoteSession"));
        QString name;
        QString status;
        bool isLocal = false;
        // The connection must carry the same setting as the plain load, together with the
        // RemotePassword value.
        ASSERT_TRUE(ConnectToDataServer(QStringLiteral("CVN"), false, name, session, isLocal, status, false))
            << status.toStdString();
        EXPECT_EQ(session.server().loginSecurity, security);
        EXPECT_EQ(session.server().password, QStringLiteral("pw"));
        // Deactivated before the next case opens another session under the same name.
        session.deactivate();
    }
}

} // namespace
