#pragma once

#include "os/FingerprintReader.h"

// A reader in software: for a workstation without a reader (nothing is ever
// attached, so capture never starts) and for tests, which attach it and put
// fingers on it. Its templates name the finger they were enrolled from.
class SimulatedFingerprintReader final : public FingerprintReader
{
    Q_OBJECT

public:
    SimulatedFingerprintReader();
    ~SimulatedFingerprintReader() override;

    // The template this reader stores for a finger.
    static QByteArray enrol(const QString& finger);

    // A reader is plugged in or pulled out; every capture hears of it.
    void attach(const QString& serial = QStringLiteral("SIM-1"));
    void detach();
    bool isAttached() const { return m_attached; }
    // A finger on the reader: one finished sample of it. False when no
    // capture took it (none running, no reader attached, or the last sample
    // still in hand).
    bool touch(const QString& finger, const FingerprintPicture& picture = {});
    // A finger read too poorly to match anything.
    bool touchPoorly();

    std::optional<qsizetype> identify(
        const FingerprintSample& sample, const QList<QByteArray>& templates) const override;

protected:
    bool startDevice() override { return m_attached; }
    void stopDevice() override { }

private:
    bool deliver(const std::shared_ptr<const FingerprintSample>& sample);

    bool m_attached = false;
    QString m_serial;
};
