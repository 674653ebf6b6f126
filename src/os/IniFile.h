#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

class IniFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A settings file in INI form as the suite's other programs read and write it:
// sections and keys found without regard to case, every other line (comments,
// unknown keys, blank lines) kept as it was, windows-1252 text, CRLF line ends,
// no byte-order mark. Each write goes to the file at once.
class IniFile
{
public:
    // Settings files are a few short lines; no more than this is read.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    // Reads the file when it exists; a missing file reads as empty. A file
    // longer than kMaxFileBytes is refused with IniFileError, naming the key
    // whose line runs past the limit when there is one.
    explicit IniFile(const QString& fileName);

    QString fileName() const { return m_fileName; }
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Blanks around the value and one pair of enclosing quotes are dropped. A
    // key present with an empty value reads empty, not as the default.
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else reads as the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer; any value other than 0 is true.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // A value reads back as written: one with blanks around it or enclosed
    // in quotes is written in a pair of quotes. Throw IniFileError when the
    // file cannot be written, and writeString when the value holds a line
    // break, which would end its line and begin another of the value's
    // choosing.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // 1 or 0
    void deleteKey(const QString& section, const QString& key);

private:
    struct KeyLine {
        qsizetype index = -1;
        QString key;
        QString value;
    };
    // Line index of the section's header, -1 when absent; the first one counts.
    qsizetype findSection(const QString& section) const;
    // One past the section's last line that is neither blank nor a header.
    qsizetype sectionEnd(qsizetype header) const;
    KeyLine findKey(const QString& section, const QString& key) const;
    void save() const;

    QString m_fileName;
    QStringList m_lines;
};

// Integer reading of the suite's INI and registry values.
bool parseIniInteger(const QString& text, int& value);
