#pragma once

#include "db/Database.h"
#include "stress/StressLog.h"

#include <QDateTime>
#include <QTextStream>
#include <vector>

// Reads the workstations' logs and the Hours table after a run and prints
// what the logs and the rows agree and disagree on.
class StressChecker
{
public:
    // Reads every *.log of the folder.
    StressChecker(const Database& data, const QString& logFolder);

    // serverBack is when the restarted server took connections again;
    // invalid when it was not restarted.
    void print(QTextStream& out, const QDateTime& serverBack) const;

private:
    struct HoursRow {
        QString staffCode;
        QDateTime timeIn;
        QDateTime timeOut; // invalid while open
    };

    std::vector<StressAttempt> m_attempts;
    std::vector<HoursRow> m_rows;
};
