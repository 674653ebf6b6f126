#pragma once

#include "support/EnvironmentOverride.h"

#include <QByteArray>

// Makes the libraries that word their messages through gettext (libpq among
// them) speak the given locale's language for as long as it lives, as on a
// workstation set up in that language.
class MessageLanguage
{
public:
    // locale: an installed locale such as "de_DE.UTF-8".
    explicit MessageLanguage(const char* locale);
    ~MessageLanguage();
    MessageLanguage(const MessageLanguage&) = delete;
    MessageLanguage& operator=(const MessageLanguage&) = delete;

    // False when the locale is not installed: messages stay as they were.
    bool installed() const { return m_installed; }

private:
    EnvironmentOverride m_environment;
    QByteArray m_previous;
    bool m_installed = false;
};
