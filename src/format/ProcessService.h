#pragma once

// A process-wide service that a test may replace with its fake: the installed
// one, else the program's own, which is made when first asked for. Every
// layer keeps its replaceable services (clock, sleeper, beeper, messages …)
// in one of these, so the rule for putting the program's own back is written
// once: installing nullptr does it.
template <typename Service> class ProcessService
{
public:
    using Own = Service& (*)();

    constexpr explicit ProcessService(Own own) : m_own(own) { }

    Service& get() const { return m_installed ? *m_installed : m_own(); }
    void install(Service* service) { m_installed = service; }

private:
    Own m_own;
    Service* m_installed = nullptr;
};
