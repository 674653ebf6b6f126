#pragma once

#include <QString>

// Whether the program runs in a remote desktop session (xrdp or over ssh),
// where the suite names the workstation after the client.
bool isRemoteSession();
// The remote client's name, as the session publishes it.
QString remoteClientName();
