#pragma once

#include <QString>
#include <QStringList>

// One line per IPv4 network adapter other than loopback: name, a tab, each
// address followed by "/" and its mask, a tab, the hardware address as
// upper-case hexadecimal byte pairs joined by "-".
QStringList networkAdapterLines();

// The local address to send from, given the adapter lines and the saved
// adapter's hardware address; one adapter line clears the saved adapter.
QString adapterAddressFor(const QStringList& adapterLines, QString& sAdapterMAC);
