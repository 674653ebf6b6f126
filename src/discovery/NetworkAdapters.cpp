#include "discovery/NetworkAdapters.h"

#include <QNetworkInterface>
#include <QRegularExpression>

QString networkAdapterLine(const NetworkAdapter& adapter)
{
    QString addresses;
    for (const NetworkAdapter::Ipv4& entry : adapter.ipv4)
        addresses += entry.address + u'/' + entry.mask;
    QString mac = adapter.hardwareAddress.toUpper().replace(u':', u'-');
    if (mac.isEmpty())
        mac = QStringLiteral("00-00-00-00-00-00");
    return adapter.description + u'\t' + addresses + u'\t' + mac;
}

namespace
{

// The addresses of a line, written one after the other, taken apart again: a
// mask's groups are only ever these values, so its end is where the next
// address begins. Text that does not read so stays as it is.
QString separatedAddresses(const QString& addresses)
{
    static const QRegularExpression pair(
        QStringLiteral("\\d{1,3}(?:\\.\\d{1,3}){3}/"
                       "(?:255|254|252|248|240|224|192|128|0)(?:\\.(?:255|254|252|248|240|224|192|128|0)){3}"));
    QStringList pairs;
    qsizetype at = 0;
    while (at < addresses.size()) {
        const QRegularExpressionMatch match
            = pair.match(addresses, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return addresses;
        pairs << match.captured();
        at = match.capturedEnd();
    }
    return pairs.join(QStringLiteral("  "));
}

} // namespace

QStringList adapterLineColumns(const QString& line)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 3)
        return fields;
    return { fields[0], separatedAddresses(fields[1]), fields.mid(2).join(u'\t') };
}

QStringList networkAdapterLines()
{
    QStringList lines;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& system : interfaces) {
        // The loopback adapter reaches no server on the network.
        if (system.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        NetworkAdapter adapter { system.humanReadableName(), {}, system.hardwareAddress() };
        for (const QNetworkAddressEntry& entry : system.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                adapter.ipv4.append({ entry.ip().toString(), entry.netmask().toString() });
        }
        lines << networkAdapterLine(adapter);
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
