#pragma once

#include "os/FingerprintReader.h"

// One form's capture on the workstation's fingerprint reader. Each form that
// takes fingerprints holds its own; the reader lets go of it when it is destroyed.
class FingerprintCapture : public QObject
{
    Q_OBJECT

public:
    // gallery gives the stored templates in the form's order whenever the
    // reader needs them.
    explicit FingerprintCapture(FingerprintGallery gallery, FingerprintReader& reader = appFingerprintReader());
    ~FingerprintCapture() override;

    // Begins capture, or keeps it going; from now on this capture receives
    // the samples. False, with nothing reported, when there is no usable reader.
    bool StartCapture();
    bool isCapturing() const { return m_capturing; }
    // The first of the templates, in their order, that the sample matches.
    std::optional<qsizetype> identify(const FingerprintSample& sample, const QList<QByteArray>& templates) const;

Q_SIGNALS:
    void OnComplete(const QString& readerSerial, const std::shared_ptr<const FingerprintSample>& sample);
    void OnReaderConnect(const QString& readerSerial);
    void OnReaderDisconnect(const QString& readerSerial);

private:
    friend class FingerprintReader;
    FingerprintGallery m_gallery;
    FingerprintReader* m_reader;
    bool m_capturing = false;
};
