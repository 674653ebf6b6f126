/*
 * Each set or unset records the variable's prior state first; the destructor replays those records
 * newest first.
 */
#include "support/EnvironmentOverride.h"

#include <QtGlobal>

EnvironmentOverride::~EnvironmentOverride()
{
    // Newest first, so a variable changed twice ends as it was before the first change, not
    // between the two.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->value)
            qputenv(it->name.constData(), *it->value);
        else
            qunsetenv(it->name.constData());
    }
}

EnvironmentOverride& EnvironmentOverride::set(const char* name, const QByteArray& value)
{
    remember(name);
    qputenv(name, value);
    return *this;
}

EnvironmentOverride& EnvironmentOverride::unset(const char* name)
{
    remember(name);
    qunsetenv(name);
    return *this;
}

void EnvironmentOverride::remember(const char* name)
{
    m_saved.append({ QByteArray(name),
        qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt });
}
