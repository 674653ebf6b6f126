#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <stdexcept>

// The current user's workstation key: the station's settings, its printers
// and its card devices.
inline const QString kWorkstationKey = QStringLiteral("\\Software\\Corvane\\Workstation");

// Raised when a value is missing or of the wrong kind; the texts are the ones
// the screens have always shown.
class RegistryError : public std::runtime_error
{
public:
    explicit RegistryError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The current user's registry keys, kept as files in registry-export syntax:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Corvane\Workstation]
//   "Name"="Bar 1"
//   "Receipt Printer"="\\\\pos\\receipt"
//   "Cap Lock"=dword:00000001
//
// so each value keeps its kind (a string, an expandable string as hex(2), a
// dword; any other hex form is a kind no read accepts) and an export taken on
// a Windows workstation can be dropped in as it is. The file is UTF-16 when it
// starts with a byte-order mark, else UTF-8. Lines other than sections and
// values (the header, comments) are ignored; a value whose data cannot be
// parsed is kept as a value of an unknown kind, so reading it fails rather than
// vanishing. Key and value names match without regard to case.
//
// The suite's set-up tools own these files, so they are only ever read,
// except a key that one program keeps for itself (the report designer's
// window settings), which writeKey replaces whole.
class RegistryKey
{
public:
    // Each key in its own file under the user's generic config folder (shared
    // by every program of the suite, as the registry is), see fileForKey.
    RegistryKey() = default;
    // Every key is looked up in this file.
    explicit RegistryKey(QString file);

    // "\Software\Corvane\Workstation" -> <GenericConfigLocation>/Corvane/Workstation.reg;
    // a key outside "Software" keeps its whole path.
    static QString fileForKey(const QString& key);

    // False when the file is missing or unreadable or has no section for the
    // key; the values are read once here.
    bool openKeyReadOnly(const QString& key);
    void closeKey();

    bool valueExists(const QString& name) const;
    // A missing value reads as empty; a value that is not a string (or an
    // expandable string, taken unexpanded) raises "Invalid data type".
    QString readString(const QString& name) const;
    // A missing value raises "Failed to get data", one that is not a dword
    // "Invalid data type".
    int readInteger(const QString& name) const;
    // Stored as a dword; anything but 0 is true.
    bool readBool(const QString& name) const;

    // Replaces the key's file (see fileForKey) with these values, in order:
    // an int becomes a dword, anything else a string. Written whole or not
    // at all; false when the file cannot be written.
    static bool writeKey(const QString& key, const QList<QPair<QString, QVariant>>& values);

private:
    enum class Kind { String, ExpandString, Dword, Other };
    struct Value {
        Kind kind = Kind::Other;
        QString text;
        quint32 number = 0;
    };

    static Value parseData(const QString& data);
    const Value* find(const QString& name) const;

    QString m_file;
    QHash<QString, Value> m_values; // by lower-case name
};
