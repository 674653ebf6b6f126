#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What an adapter line shows of one network adapter.
struct NetworkAdapter {
    struct Ipv4 {
        QString address;
        QString mask;
    };
    QString description;
    QList<Ipv4> ipv4;
    // As the system gives it: hexadecimal byte pairs joined by ":"; empty when
    // the adapter has none.
    QString hardwareAddress;
};

// The adapter's line: description, a tab, each IPv4 address followed by "/"
// and its mask (one after the other; nothing for an adapter without IPv4), a
// tab, the hardware address as upper-case hexadecimal byte pairs joined by
// "-" ("00-00-00-00-00-00" when there is none).
QString networkAdapterLine(const NetworkAdapter& adapter);

// An adapter line as it is shown in columns: the description, the addresses
// (each address and mask apart from the next), the hardware address.
QStringList adapterLineColumns(const QString& line);

// One line per network adapter other than loopback, with or without IPv4.
QStringList networkAdapterLines();

// The local address to send from, given the adapter lines and the saved
// adapter's hardware address; one adapter line clears the saved adapter.
QString adapterAddressFor(const QStringList& adapterLines, QString& sAdapterMAC);
