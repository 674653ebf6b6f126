#include "os/FingerprintReader.h"

#include "format/ProcessService.h"
#include "os/FingerprintCapture.h"
#include "os/SimulatedFingerprintReader.h"

#include <QPointer>
#include <exception>

namespace
{

// A workstation without a reader: nothing is ever attached to it.
ProcessService<FingerprintReader> g_reader([]() -> FingerprintReader& {
    static SimulatedFingerprintReader noReader;
    return noReader;
});

} // namespace

FingerprintReader::FingerprintReader() = default;

FingerprintReader::~FingerprintReader()
{
    for (FingerprintCapture* capture : std::as_const(m_captures)) {
        capture->m_reader = nullptr;
        capture->m_capturing = false;
    }
}

void FingerprintReader::add(FingerprintCapture* capture)
{
    m_captures.append(capture);
}

void FingerprintReader::remove(FingerprintCapture* capture)
{
    FingerprintCapture* before = receiver();
    m_captures.removeOne(capture);
    FingerprintCapture* now = receiver();
    if (now == before)
        return;
    if (now)
        receiverChanged();
    else
        stopDevice();
}

bool FingerprintReader::start(FingerprintCapture* capture)
{
    FingerprintCapture* before = receiver();
    // The capture started last receives the samples from now on.
    m_captures.removeOne(capture);
    m_captures.append(capture);
    capture->m_capturing = true;
    if (!startDevice()) {
        capture->m_capturing = false;
        return false;
    }
    if (before && before != capture)
        receiverChanged();
    return true;
}

FingerprintCapture* FingerprintReader::receiver() const
{
    for (auto it = m_captures.crbegin(); it != m_captures.crend(); ++it) {
        if ((*it)->m_capturing)
            return *it;
    }
    return nullptr;
}

QList<QByteArray> FingerprintReader::receiverGallery() const
{
    const FingerprintCapture* capture = receiver();
    if (!capture || !capture->m_gallery)
        return {};
    // Asked for from the event loop, which no error may cross: a gallery that
    // cannot be read is an empty one, and the finger matches nobody.
    try {
        return capture->m_gallery();
    } catch (const std::exception& error) {
        qWarning("The stored fingerprints could not be read: %s", error.what());
        return {};
    }
}

bool FingerprintReader::deliverSample(const QString& serial, const std::shared_ptr<const FingerprintSample>& sample)
{
    FingerprintCapture* capture = receiver();
    // A handler that opens a dialog runs the event loop; a finger read
    // meanwhile must not start a second attempt inside the first.
    if (!capture || m_delivering || !sample)
        return false;
    m_delivering = true;
    QPointer<FingerprintReader> self(this);
    Q_EMIT capture->OnComplete(serial, sample);
    if (self)
        m_delivering = false;
    return true;
}

void FingerprintReader::deliverReaderConnect(const QString& serial)
{
    for (FingerprintCapture* capture : QList<FingerprintCapture*>(m_captures))
        Q_EMIT capture->OnReaderConnect(serial);
}

void FingerprintReader::deliverReaderDisconnect(const QString& serial)
{
    for (FingerprintCapture* capture : QList<FingerprintCapture*>(m_captures))
        Q_EMIT capture->OnReaderDisconnect(serial);
}

FingerprintReader& appFingerprintReader()
{
    return g_reader.get();
}

void setAppFingerprintReader(FingerprintReader* reader)
{
    g_reader.install(reader);
}
