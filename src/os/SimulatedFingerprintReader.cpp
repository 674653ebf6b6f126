/*
 * Simulates a fingerprint reader whose templates are a mark followed by the finger's name in
 * UTF-8. attach and detach announce connection changes through the base class's delivery methods.
 * touch and touchPoorly wrap a finger name, or none, in a SimulatedSample and deliver it only
 * while attached. identify enrols the sample's finger again and compares the bytes with each
 * stored template.
 */
#include "os/SimulatedFingerprintReader.h"

namespace
{

// A version mark first, so that the bytes of another reader's template read
// as unreadable rather than as a finger.
const QByteArray kTemplateMark = QByteArrayLiteral("SIMFP1:");

// A sample carries the finger's name; with no name it is poor and matches nothing.
class SimulatedSample final : public FingerprintSample
{
public:
    SimulatedSample(std::optional<QString> finger, FingerprintPicture picture)
        : m_finger(std::move(finger)), m_picture(std::move(picture))
    {
    }
    bool isPoor() const override { return !m_finger; }
    FingerprintPicture picture() const override { return m_picture; }
    const std::optional<QString>& finger() const { return m_finger; }

private:
    std::optional<QString> m_finger;
    FingerprintPicture m_picture;
};

} // namespace

SimulatedFingerprintReader::SimulatedFingerprintReader() = default;
SimulatedFingerprintReader::~SimulatedFingerprintReader() = default;

QByteArray SimulatedFingerprintReader::enrol(const QString& finger)
{
    // "Left Index" gives "SIMFP1:Left Index".
    return kTemplateMark + finger.toUtf8();
}

void SimulatedFingerprintReader::attach(const QString& serial)
{
    // Attaching while already attached takes the new serial and announces it again, with no
    // disconnect for the old one.
    m_attached = true;
    m_serial = serial;
    deliverReaderConnect(serial);
}

void SimulatedFingerprintReader::detach()
{
    // Detaching twice announces only one disconnect.
    if (!m_attached)
        return;
    m_attached = false;
    deliverReaderDisconnect(m_serial);
}

bool SimulatedFingerprintReader::touch(const QString& finger, const FingerprintPicture& picture)
{
    return deliver(std::make_shared<SimulatedSample>(finger, picture));
}

bool SimulatedFingerprintReader::touchPoorly()
{
    return deliver(std::make_shared<SimulatedSample>(std::nullopt, FingerprintPicture()));
}

bool SimulatedFingerprintReader::deliver(const std::shared_ptr<const FingerprintSample>& sample)
{
    // While detached, deliverSample is never called.
    return m_attached && deliverSample(m_serial, sample);
}

std::optional<qsizetype> SimulatedFingerprintReader::identify(
    const FingerprintSample& sample, const QList<QByteArray>& templates) const
{
    // A sample from another reader fails the cast and, like a poor one, matches nothing.
    const auto* simulated = dynamic_cast<const SimulatedSample*>(&sample);
    if (!simulated || !simulated->finger())
        return std::nullopt;
    const QByteArray wanted = enrol(*simulated->finger());
    // The first equal template wins, so duplicates resolve to the lowest index.
    for (qsizetype i = 0; i < templates.size(); ++i) {
        if (templates.at(i) == wanted)
            return i;
    }
    return std::nullopt;
}
