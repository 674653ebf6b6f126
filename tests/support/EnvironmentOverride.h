#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// Sets or removes environment variables for as long as it lives, then puts
// back what each was, set or not, in reverse order.
class EnvironmentOverride
{
public:
    EnvironmentOverride() = default;
    EnvironmentOverride(const char* name, const QByteArray& value) { set(name, value); }
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

    EnvironmentOverride& set(const char* name, const QByteArray& value);
    EnvironmentOverride& unset(const char* name);

private:
    void remember(const char* name);

    struct Saved {
        QByteArray name;
        std::optional<QByteArray> value;
    };
    QList<Saved> m_saved;
};
