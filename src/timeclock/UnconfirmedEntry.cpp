/*
 * Saves a clock entry whose answer was lost as one compact JSON file per entry, reads it back, and
 * lets one program at a time own each file through a lock file beside it. writeUnconfirmedEntry
 * and readUnconfirmedEntry map a KeptEntry to and from JSON, keeping whole numbers as text and
 * times in the db text forms. UnconfirmedEntries holds at most one entry. Its keep creates a
 * uniquely named file under its lock on the first call, rewrites that file on later calls, and
 * removes it when given none. Its claim works only while nothing is held, and takes over the first
 * file by name that was made against the same database and whose lock it can get.
 */
#include "timeclock/UnconfirmedEntry.h"

#include "db/DbTypes.h"
#include "os/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>
#include <chrono>

namespace
{

// Larger than any entry: a file past it is not one of ours.
constexpr qint64 kMaxFileSize = 64 * 1024;

// An invalid time is written as JSON null, and readStamp turns that back into an invalid
// QDateTime, since it parses only strings.
QJsonValue stamp(const QDateTime& value)
{
    return value.isValid() ? QJsonValue(db::dateTimeText(value)) : QJsonValue();
}

QDateTime readStamp(const QJsonValue& value)
{
    return value.isString() ? db::readDateTime(value.toString()) : QDateTime();
}

// Whole numbers are kept as text: a JSON number loses digits past 2^53.
QJsonValue whole(qint64 value)
{
    return QString::number(value);
}

// This only ever clears ok and never sets it, so one flag passed through every field reports
// whether all numbers parsed. A missing value reads as empty text, fails conversion and returns 0.
qint64 readWhole(const QJsonValue& value, bool& ok)
{
    bool converted = false;
    const qint64 number = value.toString().toLongLong(&converted);
    ok = ok && converted;
    return number;
}

const QString kEntrySuffix = QStringLiteral(".json");
const QString kLockSuffix = QStringLiteral(".lock");

// The lock of an entry's file: whoever holds it owns the entry. A lock
// counts as left behind only when its program is known to have ended (on
// this machine, by its process), never for its age: an entry may wait for
// days for the server.
std::unique_ptr<QLockFile> lockOf(const QString& entryPath)
{
    // The lock sits beside the entry with the .json suffix swapped for .lock, so abc.json is
    // locked through abc.lock.
    auto lock = std::make_unique<QLockFile>(entryPath.chopped(kEntrySuffix.size()) + kLockSuffix);
    lock->setStaleLockTime(std::chrono::milliseconds::zero());
    return lock;
}

} // namespace

bool writeUnconfirmedEntry(const QString& path, const KeptEntry& kept)
{
    const ClockWrite& entry = kept.entry;
    // The top level always carries the database, staff code and first name; the close and open
    // parts are added only when the entry has them.
    QJsonObject json { { QStringLiteral("database"), kept.database }, { QStringLiteral("staffCode"), entry.staffCode },
        { QStringLiteral("firstName"), entry.firstName } };
    if (const auto& close = entry.close) {
        QJsonObject c { { QStringLiteral("number"), whole(close->number) },
            { QStringLiteral("timeOut"), stamp(close->timeOut) }, { QStringLiteral("minutes"), whole(close->minutes) },
            { QStringLiteral("isBreak"), close->isBreak }, { QStringLiteral("printReceipt"), close->printReceipt },
            { QStringLiteral("timeIn"), stamp(close->timeIn) }, { QStringLiteral("position"), close->position },
            { QStringLiteral("mark"), close->mark } };
        // Tips are written only when set, so the reader can tell no tips from zero tips by whether
        // the key is present.
        if (close->tips)
            c.insert(QStringLiteral("tips"), whole(close->tips->raw()));
        json.insert(QStringLiteral("close"), c);
    }
    if (const auto& open = entry.open) {
        json.insert(QStringLiteral("open"),
            QJsonObject { { QStringLiteral("number"), whole(open->number) },
                { QStringLiteral("timeIn"), stamp(open->timeIn) }, { QStringLiteral("position"), open->position },
                { QStringLiteral("businessDay"), db::dateText(open->businessDay) },
                { QStringLiteral("isBreak"), open->isBreak },
                { QStringLiteral("returnFromBreak"), open->returnFromBreak } });
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failure at any
    // step leaves the earlier contents in place. The && chain stops at the first failure and
    // returns false, and permissions are narrowed before any byte is written.
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && makePrivate(file, path) && file.write(bytes) == bytes.size()
        && file.commit();
}

std::optional<KeptEntry> readUnconfirmedEntry(const QString& path)
{
    QFile file(path);
    // A file over kMaxFileSize is refused before parsing, and the read is capped at that size as
    // well.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    // JSON that does not parse gives an empty object, so every field reads empty and the entry
    // fails on its missing staff code.
    const QJsonObject json = QJsonDocument::fromJson(file.read(kMaxFileSize)).object();
    KeptEntry kept;
    kept.database = json.value(QStringLiteral("database")).toString();
    ClockWrite& entry = kept.entry;
    entry.staffCode = json.value(QStringLiteral("staffCode")).toString();
    entry.firstName = json.value(QStringLiteral("firstName")).toString();
    // ok starts false without a staff code or database, then also collects each number's parse and
    // the close's time-out check.
    bool ok = !entry.staffCode.isEmpty() && !kept.database.isEmpty();
    if (json.contains(QStringLiteral("close"))) {
        const QJsonObject c = json.value(QStringLiteral("close")).toObject();
        ClockWrite::Close& close = entry.close.emplace();
        close.number = readWhole(c.value(QStringLiteral("number")), ok);
        close.timeOut = readStamp(c.value(QStringLiteral("timeOut")));
        close.minutes = readWhole(c.value(QStringLiteral("minutes")), ok);
        if (c.contains(QStringLiteral("tips")))
            close.tips = Money::fromRaw(readWhole(c.value(QStringLiteral("tips")), ok));
        close.isBreak = c.value(QStringLiteral("isBreak")).toBool();
        close.printReceipt = c.value(QStringLiteral("printReceipt")).toBool();
        close.timeIn = readStamp(c.value(QStringLiteral("timeIn")));
        close.position = c.value(QStringLiteral("position")).toInt();
        close.mark = c.value(QStringLiteral("mark")).toString();
        // A close needs a valid time-out; its time-in may be missing.
        ok = ok && close.timeOut.isValid();
    }
    if (json.contains(QStringLiteral("open"))) {
        const QJsonObject o = json.value(QStringLiteral("open")).toObject();
        ClockWrite::Open& open = entry.open.emplace();
        open.number = readWhole(o.value(QStringLiteral("number")), ok);
        open.timeIn = readStamp(o.value(QStringLiteral("timeIn")));
        // A missing position reads as 1 for an open, but as 0 for a close.
        open.position = o.value(QStringLiteral("position")).toInt(1);
        open.businessDay = db::readDate(o.value(QStringLiteral("businessDay")).toString());
        open.isBreak = o.value(QStringLiteral("isBreak")).toBool();
        open.returnFromBreak = o.value(QStringLiteral("returnFromBreak")).toBool();
    }
    // An entry with neither a close nor an open is refused, even when every field parsed.
    if (!ok || (!entry.close && !entry.open))
        return std::nullopt;
    return kept;
}

UnconfirmedEntries::UnconfirmedEntries(const QString& settingsFolder)
    : m_folder(QDir(settingsFolder).filePath(QString::fromUtf16(kUnconfirmedEntriesFolderName)))
{
}

UnconfirmedEntries::~UnconfirmedEntries() = default;

bool UnconfirmedEntries::keep(const std::optional<ClockWrite>& entry, const QString& database)
{
    // With no entry given and none held, there is nothing to remove, and that counts as success.
    if (!entry) {
        if (!m_lock)
            return true;
        // The file goes before its lock, so that no program finds it unheld.
        if (QFile::exists(m_path) && !QFile::remove(m_path))
            return false;
        // Resetting the QLockFile unlocks it and deletes the lock file, so the entry is gone for
        // every program.
        m_lock.reset();
        m_path.clear();
        return true;
    }
    // On the first keep, a fresh name is made from a UUID and locked without waiting. Later keeps
    // rewrite that same file under the lock already held.
    if (!m_lock) {
        if (!makePrivateFolder(m_folder))
            return false;
        const QString path = QDir(m_folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + kEntrySuffix);
        auto lock = lockOf(path);
        if (!lock->tryLock(0))
            return false;
        makePrivateFile(lock->fileName());
        m_path = path;
        m_lock = std::move(lock);
    }
    // A failed write keeps the lock and path, so the next keep writes the same file again.
    return writeUnconfirmedEntry(m_path, KeptEntry { *entry, database });
}

std::optional<ClockWrite> UnconfirmedEntries::claim(const QString& database)
{
    // Only one entry is held at a time, so while this program owns a file it claims no other. An
    // empty database name matches nothing.
    if (m_lock || database.isEmpty())
        return std::nullopt;
    const QDir folder(m_folder);
    // Files are visited in name order, and the first that qualifies is taken.
    const QStringList names = folder.entryList({ u'*' + kEntrySuffix }, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // Another database's entry waits, untouched, for a program on it.
        const std::optional<KeptEntry> seen = readUnconfirmedEntry(path);
        if (!seen || seen->database != database)
            continue;
        auto lock = lockOf(path);
        // tryLock(0) fails at once while a running program, or one on another machine, holds the
        // lock; a lock left behind by an ended process on this machine is taken over.
        if (!lock->tryLock(0))
            continue;
        // Read again under the lock: its program may have settled and
        // removed it since.
        std::optional<KeptEntry> held = readUnconfirmedEntry(path);
        if (!held || held->database != database)
            continue;
        makePrivateFile(lock->fileName());
        m_path = path;
        m_lock = std::move(lock);
        // The lock stays in m_lock until keep is called with no entry, which removes the file; the
        // destructor lets go and leaves the file.
        return std::move(held->entry);
    }
    return std::nullopt;
}
