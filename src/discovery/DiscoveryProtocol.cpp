#include "discovery/DiscoveryProtocol.h"

#include "format/Windows1252.h"
#include "os/IniFile.h"

namespace
{

const QString kAnswerMark = QStringLiteral("dbsFound");
constexpr qsizetype kSetupMarkPosition = 8;

// The text strictly between two positions; empty when they are out of order.
QString between(const QString& text, qsizetype after, qsizetype before)
{
    return before > after ? text.mid(after + 1, before - after - 1) : QString();
}

bool parsePort(const QString& text, int& port)
{
    int value = 0;
    if (!parseIniInteger(text, value) || value < 0 || value > 65535)
        return false;
    port = value;
    return true;
}

} // namespace

QByteArray discoveryQuery(const QString& sAppCode)
{
    QByteArray query = "Helloooo dbserver";
    if (!sAppCode.isEmpty())
        query += ':' + toWindows1252(sAppCode);
    return query;
}

QString discoveryAnswer(const QString& sName, int nMainPort, int nAdminPort, const QString& sVersion)
{
    return QStringLiteral("%1:%2`%3~%4#%5").arg(kAnswerMark, sName).arg(nMainPort).arg(nAdminPort).arg(sVersion);
}

bool isServerAnswer(const QString& text)
{
    return text.startsWith(kAnswerMark);
}

bool isSetupOnlyAnswer(const QString& text)
{
    return text.size() > kSetupMarkPosition && text[kSetupMarkPosition] == u'X';
}

ServerEntryParts parseServerEntryText(const QString& sEntry)
{
    ServerEntryParts parts;
    const qsizetype equals = sEntry.indexOf(u'=');
    parts.ip = equals < 0 ? QString() : sEntry.left(equals);
    const qsizetype colon = sEntry.indexOf(u':');
    const qsizetype grave = sEntry.indexOf(u'`');
    const qsizetype tilde = sEntry.indexOf(u'~');
    const qsizetype hash = sEntry.indexOf(u'#');
    if (colon < 0 || grave < 0 || tilde < 0)
        return parts;
    parts.name = between(sEntry, colon, grave);
    const QString adminText = hash < 0 ? sEntry.mid(tilde + 1) : between(sEntry, tilde, hash);
    if (hash >= 0) {
        parts.version = sEntry.mid(hash + 1);
        parts.hasVersion = true;
    }
    parts.complete = parsePort(between(sEntry, grave, tilde), parts.mainPort) && parsePort(adminText, parts.adminPort);
    return parts;
}
