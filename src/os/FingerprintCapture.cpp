/*
 * Registers each capture with its reader on construction and unregisters it on destruction.
 * Starting and identifying go through the reader and return false or nothing once the reader's
 * destructor has cleared m_reader.
 */
#include "os/FingerprintCapture.h"

#include <utility>

FingerprintCapture::FingerprintCapture(FingerprintGallery gallery, FingerprintReader& reader)
    : m_gallery(std::move(gallery)), m_reader(&reader)
{
    m_reader->add(this);
}

FingerprintCapture::~FingerprintCapture()
{
    if (m_reader)
        m_reader->remove(this);
}

bool FingerprintCapture::StartCapture()
{
    return m_reader && m_reader->start(this);
}

std::optional<qsizetype> FingerprintCapture::identify(
    const FingerprintSample& sample, const QList<QByteArray>& templates) const
{
    if (!m_reader || sample.isPoor())
        return std::nullopt;
    return m_reader->identify(sample, templates);
}
