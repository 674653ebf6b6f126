/*
 * Turns a StressAttempt into one tab-separated line of nine fields and back, with the action and
 * outcome enums written as fixed names found by their position in two arrays. fromLine rejects any
 * line that lacks exactly nine fields or holds a number, name or time it cannot read.
 * lastLoggedSequence relies on that to skip a line cut short and keeps the highest sequence in a
 * whole log.
 */
#include "stress/StressLog.h"

#include "db/DbTypes.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace
{

// Each name's position must match its enum value: stressActionName indexes by the value, and
// parseName turns the index back into the enum.
const std::array<QString, 4> kActionNames
    = { QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("start-break"), QStringLiteral("end-break") };
const std::array<QString, 5> kOutcomeNames = { QStringLiteral("succeeded"), QStringLiteral("refused"),
    QStringLiteral("failed"), QStringLiteral("unknown"), QStringLiteral("pressing") };

// Messages and error texts may hold tabs and line breaks; the log keeps one line per attempt.
QString oneLine(QString text)
{
    // A tab would add a field and break the nine-field split in fromLine; a line break would
    // spread one attempt over two lines.
    text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

template <typename Enum, std::size_t N>
std::optional<Enum> parseName(const std::array<QString, N>& names, const QString& text)
{
    // Linear search: "pressing" is at index 4 and gives StressOutcome::Pressing; a name not in the
    // array gives nullopt.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text)
            return Enum(i);
    return std::nullopt;
}

} // namespace

QString stressActionName(StressAction action)
{
    return kActionNames[std::size_t(action)];
}

QString StressAttempt::toLine() const
{
    // The field order here is the one fromLine reads back, with outcome at index 6 and the message
    // last.
    return QStringList { QString::number(workstation), QString::number(sequence), stressActionName(action), staffCode,
        db::dateTimeText(begin), db::dateTimeText(end), kOutcomeNames[std::size_t(outcome)], answeredFor,
        oneLine(message) }
        .join(u'\t');
}

std::optional<StressAttempt> StressAttempt::fromLine(const QString& line)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() != 9)
        return std::nullopt;
    StressAttempt attempt;
    bool workstationOk = false;
    bool sequenceOk = false;
    attempt.workstation = fields[0].toInt(&workstationOk);
    attempt.sequence = fields[1].toInt(&sequenceOk);
    const auto action = parseName<StressAction>(kActionNames, fields[2]);
    const auto outcome = parseName<StressOutcome>(kOutcomeNames, fields[6]);
    attempt.staffCode = fields[3];
    attempt.begin = db::readDateTime(fields[4]);
    attempt.end = db::readDateTime(fields[5]);
    attempt.answeredFor = fields[7];
    attempt.message = fields[8];
    // Every field is read first and checked together, so a bad number, name or time anywhere gives
    // nullopt.
    if (!workstationOk || !sequenceOk || !action || !outcome || !attempt.begin.isValid() || !attempt.end.isValid())
        return std::nullopt;
    attempt.action = *action;
    attempt.outcome = *outcome;
    return attempt;
}

int lastLoggedSequence(const QByteArray& log)
{
    int last = 0;
    // The empty piece after the final newline fails fromLine and is skipped. Taking the maximum
    // means the answer does not depend on the lines' order.
    for (const QByteArray& line : log.split('\n'))
        if (const auto attempt = StressAttempt::fromLine(QString::fromUtf8(line)))
            last = std::max(last, attempt->sequence);
    return last;
}
