#pragma once

#include "os/FingerprintReader.h"

typedef struct _FpContext FpContext;
typedef struct _FpDevice FpDevice;
typedef struct _GCancellable GCancellable;
typedef struct _GPtrArray GPtrArray;

// The workstation's reader through libfprint 2. The first device found that
// can identify is used; devices plugged in later are taken when none is.
// While a capture runs, the device identifies each finger against that
// capture's gallery; a retry from the device is a poor sample. libfprint's
// asynchronous calls run on Qt's GLib event loop, on the UI thread.
class LibfprintReader final : public FingerprintReader
{
    Q_OBJECT

public:
    LibfprintReader();
    ~LibfprintReader() override;

    // The device in use; null when no reader is attached.
    FpDevice* device() const { return m_device; }

    // Templates are serialized libfprint prints; the sample names the
    // gallery print it matched, found here by equality in the given order.
    std::optional<qsizetype> identify(
        const FingerprintSample& sample, const QList<QByteArray>& templates) const override;

protected:
    bool startDevice() override;
    void stopDevice() override;
    void receiverChanged() override;

private:
    friend struct LibfprintCallbacks;
    void takeDevice(FpDevice* device);
    void dropDevice();
    // Opens the device or starts identifying, whichever comes next.
    void proceed();
    void beginIdentify();

    FpContext* m_context = nullptr;
    FpDevice* m_device = nullptr;
    GCancellable* m_cancellable = nullptr;
    // The prints being identified against, kept until the answer.
    GPtrArray* m_gallery = nullptr;
    // The capture whose gallery that is.
    const void* m_galleryOf = nullptr;
    bool m_wanted = false;
    bool m_opening = false;
    bool m_identifying = false;
    // Identification was cancelled to start again with another gallery.
    bool m_restart = false;
    bool m_loopIsGlib = false;
};

// The program's reader, chosen at start-up: libfprint's when Qt's event loop
// runs GLib (as it does on Linux), else one with nothing attached.
std::unique_ptr<FingerprintReader> createWorkstationFingerprintReader();
