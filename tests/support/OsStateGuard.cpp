// The platform layer's share of the process state: the installed fingerprint reader.

#include "os/FingerprintReader.h"
#include "support/ProcessStateGuard.h"

namespace
{

class OsState final : public ProcessStatePart
{
public:
    ~OsState() override { setAppFingerprintReader(m_fingerprintReader); }

private:
    FingerprintReader* m_fingerprintReader = &appFingerprintReader();
};

const ProcessStatePartRegistration g_registration(
    []() -> std::unique_ptr<ProcessStatePart> { return std::make_unique<OsState>(); });

} // namespace
