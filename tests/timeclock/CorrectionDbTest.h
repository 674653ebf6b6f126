#pragma once

#include "data/InternationalFormats.h"
#include "format/FormatSettings.h"
#include "support/DataModuleTest.h"
#include "support/Fakes.h"

#include <QLocale>

// A data module on fresh databases, the US formats, and a few ways to put
// Hours rows in and read them back, for the clock correction's tests.
class CorrectionDbTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetInternationalFormats(QLocale(QLocale::English, QLocale::UnitedStates));
        formatSettings().shortDateFormat = QStringLiteral("m/d/yyyy");
        // Wednesday; the pay period starts on Saturday 1 March 2025 (45717).
        setServerTime(clock, at(3, 5, 10, 0));
        putOption(QStringLiteral("Pay Period Start"), QStringLiteral("45717"));
    }

    static QDateTime at(int month, int day, int h, int m, int s = 0, int ms = 0)
    {
        return db::naive(QDate(2025, month, day), QTime(h, m, s, ms));
    }
    void staff(const QString& code, const QVariant& first, const QString& last, const QString& titles = {})
    {
        const QStringList t = titles.split(u'|');
        insertStaff(
            { code, QVariant(), 1, QStringLiteral("Full Time"), first, last, t.value(0), t.value(1), t.value(2) });
    }
    // An Hours row; an invalid timeOut leaves the shift open. Its Number.
    qint64 hours(const QString& code, const char* type, const QDateTime& timeIn, const QDateTime& timeOut, int minutes,
        const QDate& businessDay, const QVariant& position = 1)
    {
        DbQuery insert(data(),
            QStringLiteral("INSERT INTO \"Hours\" (\"Staff Code\", \"Type\", \"Time In\", \"Time Out\", \"Minutes\", "
                           "\"Business Day\", \"Position\", \"Cash Tips\", \"Time In Correction\", "
                           "\"Time Out Correction\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING \"Number\""));
        insert.bind(code).bind(type).bind(timeIn);
        if (timeOut.isValid())
            insert.bind(timeOut);
        else
            insert.bindNull();
        insert.bind(minutes).bind(businessDay).bind(position).bind(Money::fromCents(500)).bind(false).bind(false);
        insert.exec();
        return insert.next() ? insert.integer(0) : 0;
    }
    // The fields a correction may write, as one readable line.
    QString row(qint64 number)
    {
        DbQuery q(data(),
            QStringLiteral("SELECT \"Time In\", \"Time Out\", \"Minutes\", \"TI Approved By\", \"Time In Correction\", "
                           "\"TO Approved By\", \"Time Out Correction\", \"Business Day\", \"Position\", "
                           "\"Cash Tips\" FROM \"Hours\" WHERE \"Number\" = ?"));
        q.bind(number).exec();
        if (!q.next())
            return QStringLiteral("(gone)");
        const auto time = [&](int c) {
            return q.isNull(c) ? QStringLiteral("-") : q.dateTime(c).toString(QStringLiteral("MM-dd hh:mm:ss.zzz"));
        };
        return QStringLiteral("%1|%2|%3|%4 %5|%6 %7|%8|%9|%10")
            .arg(time(0), time(1))
            .arg(q.integer(2))
            .arg(q.text(3))
            .arg(q.boolean(4))
            .arg(q.text(5))
            .arg(q.boolean(6))
            .arg(q.date(7).toString(QStringLiteral("MM-dd")))
            .arg(q.integer(8))
            .arg(q.money(9).toPlainString());
    }
    // Audit rows as "Type|User Code|comment".
    QStringList audit()
    {
        QStringList rows;
        DbQuery q(data(),
            QStringLiteral("SELECT \"Type\", \"User Code\", \"Description\" FROM \"Audit\" ORDER BY \"Number\""));
        q.exec();
        while (q.next())
            rows << q.text(0) + u'|' + q.text(1) + u'|' + q.text(2).section(QStringLiteral("\r\n"), 1);
        return rows;
    }

    FakeClock clock;
    FakeBeeper beeper;
};
