/*
 * Keeps a settings file as a list of text lines and edits that list in place. A lookup scans for a
 * header line, then for a key=value line before the next header. Every write or delete rewrites
 * the whole list through a QSaveFile. Bytes are converted one to one with Windows-1252, and CRLF
 * becomes LF on reading and is added to every line on saving, so untouched lines come back as they
 * were read. parseIniInteger is the integer reader behind readInteger and readBool.
 */
#include "os/IniFile.h"

#include "format/Windows1252.h"
#include "os/PrivateFiles.h"

#include <QFile>
#include <QSaveFile>

namespace
{

// A key longer than this is no key of a settings file, and not named in a message.
constexpr qsizetype kMaxKeyShown = 64;

// A header is a trimmed line that starts with '[' and has a ']' somewhere. Text after ']' is
// ignored and the name is trimmed, so " [ Net ] ;x" names "Net".
bool isHeader(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Only a leading ';' after blanks marks a comment.
bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u';');
}

QString unquoted(const QString& value)
{
    // Both ends must hold the same quote character and the value must be at least two characters
    // long, so a lone quote or a mixed pair stays as it is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// The value as written to its line, so that it reads back as it is: one
// that reading would change (blanks around it, or quotes enclosing it) goes
// in a pair of quotes, which reading drops.
QString written(const QString& value)
{
    // "  a" is written as "\"  a\"" and reads back as "  a", because findKey trims outside the
    // quotes only; "\"x\"" is written as "\"\"x\"\"", which unquoting reduces to "\"x\"".
    return value != value.trimmed() || unquoted(value) != value ? u'"' + value + u'"' : value;
}

} // namespace

bool parseIniInteger(const QString& text, int& value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool negative = false;
    // The sign comes before any hex prefix, so "-$1F" reads as -31.
    if (t.front() == u'-' || t.front() == u'+') {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    qint64 result = 0;
    for (const QChar c : t) {
        // Only ASCII digits count, since isDigit also accepts digits of other scripts; the letters
        // a-f count only in base 16.
        const int digit = c.isDigit() && c.unicode() < 0x80            ? c.unicode() - u'0'
            : base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f' ? c.toLower().unicode() - u'a' + 10
                                                                       : -1;
        if (digit < 0)
            return false;
        result = result * base + digit;
        // The bound is INT_MAX + 1 so that "-2147483648" still fits: its magnitude passes here and
        // the range check below accepts it once negated, while "2147483648" fails there. Stopping
        // early also keeps result from overflowing qint64.
        if (result > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        result = -result;
    if (result > INT_MAX || result < INT_MIN)
        return false;
    value = int(result);
    return true;
}

IniFile::IniFile(const QString& fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Reading one byte past the limit tells a file of exactly kMaxFileBytes, which is accepted,
    // from a longer one.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    QString text = fromWindows1252(bytes);
    // CRLF is folded to LF before splitting; a lone CR stays inside its line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split(u'\n');
    if (bytes.size() > kMaxFileBytes) {
        // Nothing after the limit is read, so the file can be neither read
        // nor written back whole.
        const QString& cut = m_lines.back();
        const qsizetype eq = cut.indexOf(u'=');
        // The last line is the one cut at the limit. When it looks like key=value with a key of at
        // most kMaxKeyShown characters, the message names that key; otherwise it names the file.
        if (eq > 0 && eq <= kMaxKeyShown && !isComment(cut) && !isHeader(cut))
            throw IniFileError(QStringLiteral("The value of %1 in %2 is too long.")
                                   .arg(cut.left(eq).trimmed(), fileName)
                                   .toStdString());
        throw IniFileError(
            QStringLiteral("%1 is longer than %2 bytes.").arg(fileName).arg(kMaxFileBytes).toStdString());
    }
    // The line end of the last line is not a line of its own.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
}

qsizetype IniFile::findSection(const QString& section) const
{
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (isHeader(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    // The end starts right after the header, so an empty section gets new keys directly below it.
    // Trailing blank lines are not counted, so a new key goes before the gap that separates
    // sections.
    qsizetype end = header + 1;
    for (qsizetype i = header + 1; i < m_lines.size() && !isHeader(m_lines[i]); ++i) {
        if (!m_lines[i].trimmed().isEmpty())
            end = i + 1;
    }
    return end;
}

IniFile::KeyLine IniFile::findKey(const QString& section, const QString& key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return {};
    // The scan stops at the next header, so a key in a later section never matches; when a key
    // repeats, the first line wins.
    for (qsizetype i = header + 1; i < m_lines.size() && !isHeader(m_lines[i]); ++i) {
        const QString& line = m_lines[i];
        const qsizetype eq = line.indexOf(u'=');
        // A comment line is skipped even when it contains '='.
        if (eq < 0 || isComment(line))
            continue;
        const QString name = line.left(eq).trimmed();
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return { i, name, line.mid(eq + 1).trimmed() };
    }
    return {};
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findKey(section, key).index >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const KeyLine found = findKey(section, key);
    return found.index < 0 ? defaultValue : unquoted(found.value);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    // The empty default makes a missing key fail to parse and fall back to defaultValue, as does
    // any unparsable value.
    return parseIniInteger(readString(section, key), value) ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default is passed as 1 or 0, so readInteger's fallback maps back to the same bool.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (value.contains(u'\r') || value.contains(u'\n'))
        throw IniFileError(QStringLiteral("The value of %1 holds a line break and is not written to %2.")
                               .arg(key, m_fileName)
                               .toStdString());
    const KeyLine found = findKey(section, key);
    if (found.index >= 0) {
        // The key keeps the spelling it had in the file.
        m_lines[found.index] = found.key + u'=' + written(value);
    } else {
        const qsizetype header = findSection(section);
        if (header >= 0) {
            // The new line goes after the section's last non-blank line, ahead of any blank lines
            // before the next header.
            m_lines.insert(sectionEnd(header), key + u'=' + written(value));
        } else {
            // A missing section is appended at the end of the file together with its first key.
            m_lines << u'[' + section + u']' << key + u'=' + written(value);
        }
    }
    save();
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const KeyLine found = findKey(section, key);
    if (found.index < 0)
        return;
    m_lines.removeAt(found.index);
    save();
}

void IniFile::save() const
{
    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += toWindows1252(line) + "\r\n";
    QSaveFile file(m_fileName);
    // makePrivate sets the mode on QSaveFile's temporary file before any byte is written. commit
    // then replaces the target, so a failed write leaves the old file untouched.
    if (!file.open(QIODevice::WriteOnly) || !makePrivate(file, m_fileName) || file.write(bytes) != bytes.size()
        || !file.commit())
        throw IniFileError(QStringLiteral("Unable to write to %1").arg(m_fileName).toStdString());
}
