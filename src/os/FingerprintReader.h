#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FingerprintCapture;

// The picture of a finger, eight bits of grey a pixel, row by row.
struct FingerprintPicture {
    int width = 0;
    int height = 0;
    QByteArray grey;
};

// One finished sample from the reader.
class FingerprintSample
{
public:
    virtual ~FingerprintSample() = default;
    // The reader could make nothing of the finger: there is nothing to match.
    virtual bool isPoor() const = 0;
    // A picture of the finger, when the reader gives one.
    virtual FingerprintPicture picture() const { return {}; }
};

// The stored templates a capture matches against, in the order they are tried.
using FingerprintGallery = std::function<QList<QByteArray>()>;

// The workstation's fingerprint reader. One reader serves every capture:
// samples go to the capture started last that is still alive (a dialog's
// capture over the main screen's), reader events to all of them. Everything
// arrives on the UI thread, one sample at a time.
class FingerprintReader : public QObject
{
    Q_OBJECT

public:
    FingerprintReader();
    ~FingerprintReader() override;

    // The first of the templates that the sample matches. An empty or
    // unreadable template never matches; nothing here raises.
    virtual std::optional<qsizetype> identify(
        const FingerprintSample& sample, const QList<QByteArray>& templates) const = 0;

protected:
    // A capture wants samples: the device waits for fingers from now on.
    // False when there is no usable reader.
    virtual bool startDevice() = 0;
    // No capture wants samples any more.
    virtual void stopDevice() = 0;
    // Another capture receives the samples now; a device that identifies
    // against a gallery starts again with the new capture's.
    virtual void receiverChanged() { }

    // The templates of the capture that receives the samples; empty when none does.
    QList<QByteArray> receiverGallery() const;
    bool hasReceiver() const { return receiver() != nullptr; }
    // Tells which capture receives, to compare with an earlier answer.
    const void* receiverId() const { return receiver(); }
    // Hands one finished sample to the receiving capture. False when it was
    // dropped: nobody captures, or the last sample is still being handled.
    bool deliverSample(const QString& serial, const std::shared_ptr<const FingerprintSample>& sample);
    void deliverReaderConnect(const QString& serial);
    void deliverReaderDisconnect(const QString& serial);

private:
    friend class FingerprintCapture;
    void add(FingerprintCapture* capture);
    void remove(FingerprintCapture* capture);
    bool start(FingerprintCapture* capture);
    FingerprintCapture* receiver() const;

    // In the order they were made; the last running one receives.
    QList<FingerprintCapture*> m_captures;
    bool m_delivering = false;
};

// The workstation's reader: one with no device attached until another is
// installed (a null pointer restores that one).
FingerprintReader& appFingerprintReader();
void setAppFingerprintReader(FingerprintReader* reader);
