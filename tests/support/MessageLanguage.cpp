#include "support/MessageLanguage.h"

#include <clocale>

MessageLanguage::MessageLanguage(const char* locale)
{
    const QByteArray name(locale);
    m_previous = std::setlocale(LC_MESSAGES, nullptr);
    m_installed = std::setlocale(LC_MESSAGES, locale) != nullptr;
    // gettext reads LANGUAGE before the locale once the locale is not "C".
    m_environment.set("LANGUAGE", name.left(name.indexOf('.'))).set("LC_MESSAGES", name);
}

MessageLanguage::~MessageLanguage()
{
    std::setlocale(LC_MESSAGES, m_previous.constData());
}
