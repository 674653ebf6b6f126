#include "discovery/DiscoveryProtocol.h"

#include "format/NumberText.h"
#include "format/Windows1252.h"

#include <algorithm>

namespace
{

const QString kAnswerMark = QStringLiteral("dbsFound");
constexpr qsizetype kSetupMarkPosition = 8;

// The text strictly between two positions; empty when they are out of order.
QString between(const QString& text, qsizetype after, qsizetype before)
{
    return before > after ? text.mid(after + 1, before - after - 1) : QString();
}

bool readPort(const QString& text, int& port)
{
    quint16 value = 0;
    if (!parsePort(text, value))
        return false;
    port = value;
    return true;
}

bool isControlCharacter(QChar c)
{
    return c.unicode() < 0x20;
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
    // The name goes into the settings file and onto the screen: a line break
    // there would write keys of the sender's choosing.
    parts.malformed = std::any_of(parts.name.cbegin(), parts.name.cend(), isControlCharacter);
    parts.complete = !parts.malformed && readPort(between(sEntry, grave, tilde), parts.mainPort)
        && readPort(adminText, parts.adminPort);
    return parts;
}

QString traceableText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (isControlCharacter(c))
            result += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            result += c;
    }
    return result;
}
