/*
 * Reads registry keys kept as registry-export text files and writes one key's file whole.
 * openKeyReadOnly decodes the file, finds the section that sectionFor names under
 * HKEY_CURRENT_USER, and parses each value line through readQuoted and parseData into m_values,
 * keyed by lower-cased name. The typed read methods then look values up through find. writeKey is
 * static and builds the export text from scratch, then saves it through a QSaveFile. Values stay
 * in memory until closeKey or the next open, which clears them first.
 */
#include "os/RegistryKey.h"

#include "os/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

namespace
{

// Every section name starts with this; sectionFor joins the key's path onto it.
const QString kRootSection = QStringLiteral("HKEY_CURRENT_USER");

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Reads a quoted text starting at text[pos] == '"'; pos ends past the closing
// quote. False when the quote is never closed.
bool readQuoted(const QString& text, qsizetype& pos, QString& out)
{
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (c == u'"') {
            ++pos;
            return true;
        }
        // Only a backslash before a backslash or a quote is an escape and is dropped. Any other
        // backslash is kept, so "C:\x" reads as C:\x, while "a\"b" reads as a"b.
        if (c == u'\\' && pos + 1 < text.size() && (text.at(pos + 1) == u'\\' || text.at(pos + 1) == u'"'))
            ++pos;
        out += text.at(pos);
    }
    return false;
}

bool readHexBytes(const QString& list, QByteArray& out)
{
    out.clear();
    // A blank list is zero bytes and counts as valid, as in an empty "hex(2):" value.
    if (list.trimmed().isEmpty())
        return true;
    for (const QString& part : list.split(u',')) {
        bool ok = false;
        const QString byte = part.trimmed();
        const uint value = byte.toUInt(&ok, 16);
        // Each part must be one or two hex digits. The length and end-digit checks reject forms
        // that toUInt alone could accept, such as a sign or an "0x" prefix; "41" gives the byte
        // 0x41.
        if (!ok || byte.isEmpty() || byte.size() > 2 || !isHexDigit(byte.front()) || !isHexDigit(byte.back()))
            return false;
        out += char(value);
    }
    return true;
}

QString sectionFor(const QString& key)
{
    QString path = key;
    // Trailing backslashes are dropped and one leading backslash is ensured, so "Software\X\" and
    // "\Software\X" both give HKEY_CURRENT_USER\Software\X.
    while (path.endsWith(u'\\'))
        path.chop(1);
    if (!path.startsWith(u'\\'))
        path.prepend(u'\\');
    return kRootSection + path;
}

} // namespace

RegistryError::RegistryError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

RegistryKey::RegistryKey(QString file) : m_file(std::move(file))
{
}

QString RegistryKey::fileForKey(const QString& key)
{
    // Empty parts are skipped, so doubled backslashes make no empty folder names. A first part of
    // "Software" in any case is dropped: "\Software\Corvane\Workstation" gives
    // Corvane/Workstation.reg.
    QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(u"Software", Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + parts.join(u'/')
        + QStringLiteral(".reg");
}

bool RegistryKey::openKeyReadOnly(const QString& key)
{
    // The old values go first, so a failed open leaves none behind.
    closeKey();
    // A file given to the constructor is used for every key instead of the per-key file.
    QFile file(m_file.isEmpty() ? fileForKey(key) : m_file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();

    // Registry Editor exports UTF-16 with a byte-order mark; the decoder drops the mark.
    QStringDecoder decode(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    const QString text = decode(bytes);
    // Only "\n" splits lines; the trim below removes the "\r" of CRLF endings.
    const QStringList lines = text.split(u'\n');

    const QString wanted = sectionFor(key);
    bool found = false;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        // Any bracket line ends the current section. A section named twice gathers the values of
        // both, and a later duplicate name replaces the earlier one.
        if (line.startsWith(u'[')) {
            // "[-...]" removes a key on import; it never names one.
            inSection = line.endsWith(u']')
                && line.mid(1, line.size() - 2).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
            // Once a matching header is seen the key counts as found, even with no values under
            // it.
            found = found || inSection;
            continue;
        }
        if (!inSection || line.isEmpty())
            continue;

        QString name;
        qsizetype pos = 0;
        // The default value is stored under the empty name.
        if (line.startsWith(u'@'))
            pos = 1; // the key's default value, which has no name
        else if (!line.startsWith(u'"') || !readQuoted(line, pos, name))
            continue;
        // The "=" must follow the name directly; a space before it skips the line.
        if (pos >= line.size() || line.at(pos) != u'=')
            continue;

        QString data = line.mid(pos + 1).trimmed();
        // Long hex data is wrapped with a trailing backslash.
        while (data.startsWith(u"hex", Qt::CaseInsensitive) && data.endsWith(u'\\') && i + 1 < lines.size()) {
            data.chop(1);
            data += lines.at(++i).trimmed();
        }
        // Unparsable data is still stored, as kind Other, so reads of it throw instead of finding
        // nothing.
        m_values.insert(name.toLower(), parseData(data));
    }
    return found;
}

void RegistryKey::closeKey()
{
    m_values.clear();
}

RegistryKey::Value RegistryKey::parseData(const QString& data)
{
    Value value;
    // A string must end exactly at its closing quote; trailing text leaves the kind Other.
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        if (readQuoted(data, pos, value.text) && pos == data.size())
            value.kind = Kind::String;
        return value;
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const QString digits = data.mid(6);
        // One to eight hex digits, so the value fits a quint32 with no sign or prefix: "dword:1"
        // reads as 1.
        bool ok = !digits.isEmpty() && digits.size() <= 8;
        for (const QChar c : digits)
            ok = ok && isHexDigit(c);
        if (ok) {
            value.number = digits.toUInt(nullptr, 16);
            value.kind = Kind::Dword;
        }
        return value;
    }
    // Only hex(2) is decoded; "hex:" and other hex forms stay Other.
    if (data.startsWith(u"hex(2):", Qt::CaseInsensitive)) {
        QByteArray bytes;
        if (!readHexBytes(data.mid(7), bytes) || bytes.size() % 2 != 0)
            return value;
        // Each pair of bytes becomes one UTF-16 unit in the host's byte order: "41,00,00,00" gives
        // "A" plus a NUL, which the loop below removes. An odd byte count was rejected above.
        value.text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        // The stored text carries its terminating NUL.
        while (value.text.endsWith(QChar(u'\0')))
            value.text.chop(1);
        value.kind = Kind::ExpandString;
    }
    return value;
}

const RegistryKey::Value* RegistryKey::find(const QString& name) const
{
    // Lower-casing here pairs with the lower-cased insert in openKeyReadOnly.
    const auto it = m_values.constFind(name.toLower());
    return it == m_values.constEnd() ? nullptr : &it.value();
}

bool RegistryKey::valueExists(const QString& name) const
{
    return find(name) != nullptr;
}

QString RegistryKey::readString(const QString& name) const
{
    const Value* value = find(name);
    // A missing string reads as empty, unlike readInteger, which throws.
    if (!value)
        return {};
    if (value->kind != Kind::String && value->kind != Kind::ExpandString)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->text;
}

int RegistryKey::readInteger(const QString& name) const
{
    const Value* value = find(name);
    if (!value)
        throw RegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (value->kind != Kind::Dword)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    // A dword above 0x7fffffff comes back negative: ffffffff gives -1.
    return static_cast<int>(value->number);
}

bool RegistryKey::readBool(const QString& name) const
{
    return readInteger(name) != 0;
}

bool RegistryKey::writeKey(const QString& key, const QList<QPair<QString, QVariant>>& values)
{
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again; readQuoted undoes exactly this.
    const auto quoted = [](QString text) {
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'"', QStringLiteral("\\\""));
        return QStringLiteral("\"") + text + QStringLiteral("\"");
    };
    // The header is the same sectionFor text that openKeyReadOnly looks for. Lines end in CRLF,
    // and the text is written as UTF-8 without a byte-order mark.
    QString text
        = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[") + sectionFor(key) + QStringLiteral("]\r\n");
    for (const auto& [name, value] : values) {
        text += quoted(name) + QStringLiteral("=");
        // Only QMetaType::Int becomes a dword: -1 gives "dword:ffffffff" and 5 gives
        // "dword:00000005". Other number types and bools go through toString as strings.
        if (value.typeId() == QMetaType::Int)
            text += QStringLiteral("dword:%1").arg(quint32(value.toInt()), 8, 16, QLatin1Char('0'));
        else
            text += quoted(value.toString());
        text += QStringLiteral("\r\n");
    }
    const QString path = fileForKey(key);
    // The path is always fileForKey's, whatever file a RegistryKey was constructed with.
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !makePrivate(file, path))
        return false;
    file.write(text.toUtf8());
    // commit replaces the old file only when every write succeeded, so a failed write leaves the
    // old file in place.
    return file.commit();
}
