#pragma once

// Another workstation program, run as a process of its own
// (tests/workstation): it presses as the test says and tells what its screen
// showed.

#include "db/DbTypes.h"
#include "format/Money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

class WorkstationProcess
{
public:
    // What the program's screen showed for a press.
    struct Told {
        QString display;
        QStringList errors;
        QStringList information;
    };

    // start: the connection and the settings folder (tests/workstation says how).
    explicit WorkstationProcess(const QJsonObject& start)
    {
        m_process.setProgram(QStringLiteral(CVN_CLOCK_WORKSTATION_PROGRAM));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_ready = m_process.waitForStarted(10000) && request(start).value(QStringLiteral("ready")).toBool();
        EXPECT_TRUE(m_ready) << "the workstation program did not start";
    }
    ~WorkstationProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    WorkstationProcess(const WorkstationProcess&) = delete;
    WorkstationProcess& operator=(const WorkstationProcess&) = delete;

    Told press(const char* step, const char* pin, const QDateTime& when, Money tips = Money())
    {
        const QJsonObject answer
            = request({ { QStringLiteral("press"), QLatin1String(step) }, { QStringLiteral("pin"), QLatin1String(pin) },
                { QStringLiteral("at"), db::dateTimeText(when) }, { QStringLiteral("tips"), int(tips.raw() / 100) } });
        const auto list = [&answer](const char* key) {
            QStringList texts;
            for (const QJsonValue& text : answer.value(QLatin1String(key)).toArray())
                texts << text.toString();
            return texts;
        };
        return { answer.value(QStringLiteral("display")).toString(), list("errors"), list("information") };
    }

    // Ends the program at once, as a crash or a power cut does: it says
    // nothing and lets go of nothing itself.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QJsonObject request(const QJsonObject& json)
    {
        m_process.write(QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n');
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000)) {
                ADD_FAILURE() << "the workstation program did not answer";
                return {};
            }
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QProcess m_process;
    bool m_ready = false;
};
