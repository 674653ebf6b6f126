/*
 * Builds a clock link's stop on a non-blocking eventfd: request() sets the flag and adds one to
 * the counter, which leaves the descriptor readable for every wait from then on.
 */
#include "db/ServerClockLink.h"

#include "db/Database.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

ServerClockLink::Stop::Stop() : m_descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_descriptor < 0) {
        throw DbError(DbErrorCode::None,
            QStringLiteral("Cannot make the stop of the server clock's link: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

ServerClockLink::Stop::~Stop()
{
    ::close(m_descriptor);
}

void ServerClockLink::Stop::request()
{
    // Set before the write, so a wait woken by the descriptor already finds requested() true.
    m_requested = true;
    // Adds to the counter: it cannot fail short of overflowing it.
    const std::uint64_t one = 1;
    const ssize_t written = ::write(m_descriptor, &one, sizeof one);
    Q_UNUSED(written);
}
