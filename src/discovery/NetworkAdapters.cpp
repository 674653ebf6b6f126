#include "discovery/NetworkAdapters.h"

#include <QNetworkInterface>

QStringList networkAdapterLines()
{
    QStringList lines;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : interfaces) {
        if (adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        QString addresses;
        for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses += entry.ip().toString() + u'/' + entry.netmask().toString();
        }
        if (addresses.isEmpty())
            continue;
        QString mac = adapter.hardwareAddress().toUpper().replace(u':', u'-');
        if (mac.isEmpty())
            mac = QStringLiteral("00-00-00-00-00-00");
        lines << adapter.humanReadableName() + u'\t' + addresses + u'\t' + mac;
    }
    return lines;
}

QString adapterAddressFor(const QStringList& adapterLines, QString& sAdapterMAC)
{
    if (adapterLines.size() == 1) {
        sAdapterMAC.clear();
        return {};
    }
    QString result;
    if (adapterLines.size() < 2 || sAdapterMAC.isEmpty())
        return result;
    for (const QString& line : adapterLines) {
        if (!line.contains(sAdapterMAC))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        const qsizetype nextTab = line.indexOf(u'\t', tab + 1);
        QString addresses = line.mid(tab + 1, nextTab < 0 ? -1 : nextTab - tab - 1);
        const qsizetype slash = addresses.indexOf(u'/');
        if (slash > 0)
            addresses.truncate(slash);
        result = addresses;
    }
    return result;
}
