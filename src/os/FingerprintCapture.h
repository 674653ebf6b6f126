#pragma once

#include <functional>
#include <memory>

// One form's capture on the workstation's fingerprint reader. Each form that
// takes fingerprints holds its own.
class FingerprintCapture
{
public:
    virtual ~FingerprintCapture() = default;
    // False when there is no usable reader; nothing is reported then.
    virtual bool StartCapture() = 0;
};

using FingerprintCaptureFactory = std::function<std::unique_ptr<FingerprintCapture>()>;

// A new capture for a form. No reader's software is wired in yet, so unless a
// factory is installed every capture fails to start and the screens work by
// PIN alone.
std::unique_ptr<FingerprintCapture> createFingerprintCapture();
// Installs the factory (an empty one restores the default) and returns the
// one it replaces.
FingerprintCaptureFactory setFingerprintCaptureFactory(FingerprintCaptureFactory factory);
