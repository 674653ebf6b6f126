/*
 * Detects a remote session from xrdp's or ssh's environment variables and gives the client's name
 * from CLIENTNAME, empty when that is unset.
 */
#include "os/RemoteSession.h"

bool isRemoteSession()
{
    return qEnvironmentVariableIsSet("XRDP_SESSION") || qEnvironmentVariableIsSet("SSH_CONNECTION");
}

QString remoteClientName()
{
    return qEnvironmentVariable("CLIENTNAME");
}
