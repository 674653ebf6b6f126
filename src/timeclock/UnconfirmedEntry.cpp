#include "timeclock/UnconfirmedEntry.h"

#include "db/DbTypes.h"
#include "os/PrivateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace
{

// Larger than any entry: a file past it is not one of ours.
constexpr qint64 kMaxFileSize = 64 * 1024;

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

qint64 readWhole(const QJsonValue& value, bool& ok)
{
    bool converted = false;
    const qint64 number = value.toString().toLongLong(&converted);
    ok = ok && converted;
    return number;
}

} // namespace

bool keepUnconfirmedEntry(const QString& path, const std::optional<ClockWrite>& entry)
{
    if (!entry)
        return !QFile::exists(path) || QFile::remove(path);
    QJsonObject json { { QStringLiteral("staffCode"), entry->staffCode },
        { QStringLiteral("firstName"), entry->firstName } };
    if (const auto& close = entry->close) {
        QJsonObject c { { QStringLiteral("number"), whole(close->number) },
            { QStringLiteral("timeOut"), stamp(close->timeOut) }, { QStringLiteral("minutes"), whole(close->minutes) },
            { QStringLiteral("isBreak"), close->isBreak }, { QStringLiteral("printReceipt"), close->printReceipt },
            { QStringLiteral("timeIn"), stamp(close->timeIn) }, { QStringLiteral("position"), close->position },
            { QStringLiteral("mark"), close->mark } };
        if (close->tips)
            c.insert(QStringLiteral("tips"), whole(close->tips->raw()));
        json.insert(QStringLiteral("close"), c);
    }
    if (const auto& open = entry->open) {
        json.insert(QStringLiteral("open"),
            QJsonObject { { QStringLiteral("number"), whole(open->number) },
                { QStringLiteral("timeIn"), stamp(open->timeIn) }, { QStringLiteral("position"), open->position },
                { QStringLiteral("businessDay"), db::dateText(open->businessDay) },
                { QStringLiteral("isBreak"), open->isBreak },
                { QStringLiteral("returnFromBreak"), open->returnFromBreak } });
    }
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && makePrivate(file, path) && file.write(bytes) == bytes.size()
        && file.commit();
}

std::optional<ClockWrite> readUnconfirmedEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(file.read(kMaxFileSize)).object();
    ClockWrite entry;
    entry.staffCode = json.value(QStringLiteral("staffCode")).toString();
    entry.firstName = json.value(QStringLiteral("firstName")).toString();
    bool ok = !entry.staffCode.isEmpty();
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
        ok = ok && close.timeOut.isValid();
    }
    if (json.contains(QStringLiteral("open"))) {
        const QJsonObject o = json.value(QStringLiteral("open")).toObject();
        ClockWrite::Open& open = entry.open.emplace();
        open.number = readWhole(o.value(QStringLiteral("number")), ok);
        open.timeIn = readStamp(o.value(QStringLiteral("timeIn")));
        open.position = o.value(QStringLiteral("position")).toInt(1);
        open.businessDay = db::readDate(o.value(QStringLiteral("businessDay")).toString());
        open.isBreak = o.value(QStringLiteral("isBreak")).toBool();
        open.returnFromBreak = o.value(QStringLiteral("returnFromBreak")).toBool();
    }
    if (!ok || (!entry.close && !entry.open))
        return std::nullopt;
    return entry;
}
