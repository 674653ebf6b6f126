#include "os/RemoteSession.h"

bool IsRemoteSession()
{
    return qEnvironmentVariableIsSet("XRDP_SESSION") || qEnvironmentVariableIsSet("SSH_CONNECTION");
}

QString RemoteClientName()
{
    return qEnvironmentVariable("CLIENTNAME");
}
