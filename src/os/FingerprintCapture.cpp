#include "os/FingerprintCapture.h"

#include <utility>

namespace
{

class NoFingerprintReader final : public FingerprintCapture
{
public:
    bool StartCapture() override { return false; }
};

FingerprintCaptureFactory g_factory;

} // namespace

std::unique_ptr<FingerprintCapture> createFingerprintCapture()
{
    if (g_factory)
        return g_factory();
    return std::make_unique<NoFingerprintReader>();
}

FingerprintCaptureFactory setFingerprintCaptureFactory(FingerprintCaptureFactory factory)
{
    return std::exchange(g_factory, std::move(factory));
}
