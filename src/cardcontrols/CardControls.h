#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

// Raised by a card-payment control, or by the factory that cannot make one;
// it reaches the card service's caller.
class CardControlError : public std::runtime_error
{
public:
    explicit CardControlError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The swipe devices' control and the link to the card server. Every call is
// synchronous; requests and answers are XML texts, one element per line.
class SwipeCardControl
{
public:
    virtual ~SwipeCardControl() = default;

    // Seconds to wait for the device or the server's answer, and for a
    // connection to the server.
    virtual void SetResponseTimeout(short timeout) = 0;
    virtual void SetConnectTimeout(short timeout) = 0;
    // NumSecureDevices, then per device k a "<SecureDevicek>" line and one
    // line each for Descriptionk, Interfacek, SecureDeviceIDk, NumPadTypesk
    // and one or two SecureDevicekPadTypen lines.
    virtual QString GetDevicesInfo() = 0;
    // CmdStatus, IpAddress, TextResponse, DSIXReturnCode.
    virtual QString GetIPAddressFromHostName(const QString& hostName, short processControl) = 0;
    // Points the control at its server(s); CmdStatus "Success" when done.
    virtual QString ServerIPConfig(const QString& hostList, short processControl) = 0;
    // CmdStatus and a TextResponse whose first word counts the servers that answered.
    virtual QString PingStoredServerList(const QString& ipPort, short processControl) = 0;
    // The answer to the request. A request that needs a card waits for it and
    // keeps the event loop running meanwhile.
    virtual QString ProcessTransaction(const QString& xmlCommand, short processControl,
        const QString& clientServerPassword, const QString& userTraceData)
        = 0;
    // Makes a waiting ProcessTransaction return with a cancelled answer.
    virtual void CancelRequest() = 0;
};

// The EMV chip devices' control.
class EmvCardControl
{
public:
    virtual ~EmvCardControl() = default;

    // As the swipe control's, each block with Description, Interface and
    // SecureDeviceID only.
    virtual QString GetDevicesInfo() = 0;
    // Blocks until the device is done; it cannot be cancelled.
    virtual QString ProcessTransaction(const QString& xmlCommand) = 0;
};

// Makes the two controls; raises CardControlError when a control is not
// available on this workstation.
class CardControlFactory
{
public:
    virtual ~CardControlFactory() = default;
    virtual std::unique_ptr<SwipeCardControl> createSwipeControl() = 0;
    virtual std::unique_ptr<EmvCardControl> createEmvControl() = 0;
};

// What a failing factory raises.
extern const QString kCannotInitializeCardControls;

// The workstation's choice, read from its registry value "Card Payment
// Controls" each time a control is made: "Simulator" (any case) gives the
// simulator's controls; anything else, or no value, raises
// kCannotInitializeCardControls, since no processor's own controls run here.
std::unique_ptr<CardControlFactory> workstationCardControlFactory();
