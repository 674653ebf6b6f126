/*
 * Scripted controls made by ScriptedFactory hold a reference to one ScriptedCardControls and route
 * each call through next(), which records it in calls and answers from the shared queue. Swipe and
 * EMV controls share that queue and record, so answers are taken in the order calls arrive across
 * both; EMV calls are recorded with an "EMV " prefix. The factory counts each control it creates,
 * or throws when the matching fail flag is set.
 */
#include "support/ScriptedCardControl.h"

namespace
{

class ScriptedSwipe final : public SwipeCardControl
{
public:
    explicit ScriptedSwipe(ScriptedCardControls& script) : m_script(script) { }
    void SetResponseTimeout(short timeout) override
    {
        m_script.next(QStringLiteral("SetResponseTimeout"), QString::number(timeout));
    }
    void SetConnectTimeout(short timeout) override
    {
        m_script.next(QStringLiteral("SetConnectTimeout"), QString::number(timeout));
    }
    QString GetDevicesInfo() override { return m_script.next(QStringLiteral("GetDevicesInfo"), QString()); }
    QString GetIPAddressFromHostName(const QString& hostName, short) override
    {
        return m_script.next(QStringLiteral("GetIPAddressFromHostName"), hostName);
    }
    QString ServerIPConfig(const QString& hostList, short) override
    {
        return m_script.next(QStringLiteral("ServerIPConfig"), hostList);
    }
    QString PingStoredServerList(const QString& ipPort, short) override
    {
        return m_script.next(QStringLiteral("PingStoredServerList"), ipPort);
    }
    QString ProcessTransaction(const QString& xmlCommand, short, const QString&, const QString&) override
    {
        return m_script.next(QStringLiteral("ProcessTransaction"), xmlCommand);
    }
    void CancelRequest() override
    {
        // Recorded directly rather than through next(): it takes no scripted answer and does not
        // run whileProcessing.
        m_script.calls << ScriptedCardControls::Call { QStringLiteral("CancelRequest"), QString() };
    }

private:
    ScriptedCardControls& m_script;
};

class ScriptedEmv final : public EmvCardControl
{
public:
    explicit ScriptedEmv(ScriptedCardControls& script) : m_script(script) { }
    QString GetDevicesInfo() override { return m_script.next(QStringLiteral("EMV GetDevicesInfo"), QString()); }
    QString ProcessTransaction(const QString& xmlCommand) override
    {
        return m_script.next(QStringLiteral("EMV ProcessTransaction"), xmlCommand);
    }

private:
    ScriptedCardControls& m_script;
};

class ScriptedFactory final : public CardControlFactory
{
public:
    explicit ScriptedFactory(ScriptedCardControls& script) : m_script(script) { }
    std::unique_ptr<SwipeCardControl> createSwipeControl() override
    {
        // Throws before counting, so swipeCreated counts only controls actually made.
        if (m_script.failSwipeCreation)
            throw CardControlError(kCannotInitializeCardControls);
        ++m_script.swipeCreated;
        return std::make_unique<ScriptedSwipe>(m_script);
    }
    std::unique_ptr<EmvCardControl> createEmvControl() override
    {
        if (m_script.failEmvCreation)
            throw CardControlError(kCannotInitializeCardControls);
        ++m_script.emvCreated;
        return std::make_unique<ScriptedEmv>(m_script);
    }

private:
    ScriptedCardControls& m_script;
};

} // namespace

QStringList ScriptedCardControls::requests() const
{
    QStringList result;
    for (const Call& call : calls) {
        // endsWith matches both "ProcessTransaction" and "EMV ProcessTransaction".
        if (call.name.endsWith(QStringLiteral("ProcessTransaction")))
            result << call.argument;
    }
    return result;
}

std::unique_ptr<CardControlFactory> ScriptedCardControls::factory()
{
    return std::make_unique<ScriptedFactory>(*this);
}

QString ScriptedCardControls::next(const QString& name, const QString& argument)
{
    calls << Call { name, argument };
    // Runs after the call is recorded and before an answer is taken, so it can queue the answer
    // this very call gets.
    if (whileProcessing && name.endsWith(QStringLiteral("ProcessTransaction")))
        whileProcessing();
    // The time-outs are set on creation and answer nothing.
    if (name.startsWith(QStringLiteral("Set")))
        return QString();
    if (m_answers.isEmpty())
        return QString();
    // Answers are first in, first out; a raised one is consumed and then thrown.
    const Scripted scripted = m_answers.takeFirst();
    if (scripted.raises)
        throw CardControlError(scripted.text);
    return scripted.text;
}
