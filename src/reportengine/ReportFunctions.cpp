/*
 * Parses Pascal-style function and procedure declarations into a signature. It also keeps a
 * process-wide registry of factories for report functions, keyed by the lowercased name. Each
 * entry keeps the name as it was registered, which is what names() returns. create asks the stored
 * factory for a new object on every call.
 */
#include "reportengine/ReportFunctions.h"

#include <QRegularExpression>
#include <map>

void ReportFunctionParams::setValue(int index, const QVariant& value)
{
    // Negative indexes are ignored. An index at or past the end first grows the list with empty
    // values. For example, setValue(3, x) on two values appends two empties and then writes slot
    // 3.
    if (index < 0)
        return;
    while (m_values.size() <= index)
        m_values.append(QVariant());
    m_values[index] = value;
}

bool parseReportFunctionSignature(const QString& text, ReportFunctionSignature& out)
{
    static const QRegularExpression declaration(
        QStringLiteral(
            R"(^\s*(function|procedure)\s+([A-Za-z_]\w*)\s*(?:\(([^)]*)\))?\s*(?::\s*([A-Za-z_]\w*))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = declaration.match(text);
    if (!m.hasMatch())
        return false;
    ReportFunctionSignature sig;
    // Capture 1 is the keyword, 2 the name, 3 the parameter list without brackets, and 4 the
    // result type.
    sig.isFunction = m.captured(1).compare(u"function", Qt::CaseInsensitive) == 0;
    sig.name = m.captured(2);
    sig.resultType = m.captured(4);
    // A function must declare a result type and a procedure must not; either mismatch rejects the
    // text.
    if (sig.isFunction == sig.resultType.isEmpty())
        return false;
    const QString params = m.captured(3).trimmed();
    if (!params.isEmpty()) {
        // Groups "a, b : integer" split by ";"; a group shares its type.
        for (const QString& group : params.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = group.indexOf(u':');
            if (colon < 0)
                return false;
            const QString type = group.mid(colon + 1).trimmed();
            QString names = group.left(colon).trimmed();
            // Leading var, const or out modifiers are stripped from the names, so they never reach
            // a parameter name.
            for (const QString& prefix : { QStringLiteral("var "), QStringLiteral("const "), QStringLiteral("out ") }) {
                if (names.startsWith(prefix, Qt::CaseInsensitive))
                    names = names.mid(prefix.size()).trimmed();
            }
            if (type.isEmpty())
                return false;
            // Every comma-separated name gets the group's type, so "a, b : integer" yields two
            // parameters. An empty name, as in "a,,b", fails the whole parse.
            for (const QString& name : names.split(u',')) {
                if (name.trimmed().isEmpty())
                    return false;
                sig.params.push_back({ name.trimmed(), type });
            }
        }
    }
    // out is written only on success, so a failed parse leaves the caller's signature untouched.
    out = sig;
    return true;
}

namespace
{

std::map<QString, std::pair<QString, ReportFunctionFactory>>& registry()
{
    // A function-local static, so the map is built on first use whatever the order of static
    // initialisation across files.
    static std::map<QString, std::pair<QString, ReportFunctionFactory>> entries;
    return entries;
}

} // namespace

void ReportFunctionRegistry::registerFunction(const QString& name, ReportFunctionFactory factory)
{
    // Registering again under any casing replaces both the factory and the stored display name.
    registry()[name.toLower()] = { name, std::move(factory) };
}

void ReportFunctionRegistry::unregisterFunction(const QString& name)
{
    registry().erase(name.toLower());
}

bool ReportFunctionRegistry::isRegistered(const QString& name)
{
    return registry().count(name.toLower()) > 0;
}

QStringList ReportFunctionRegistry::names()
{
    QStringList result;
    for (const auto& [key, entry] : registry())
        result << entry.first;
    return result;
}

std::unique_ptr<ReportFunction> ReportFunctionRegistry::create(const QString& name)
{
    const auto it = registry().find(name.toLower());
    // A registered but empty factory is treated like an unknown name.
    if (it == registry().end() || !it->second.second)
        return nullptr;
    return it->second.second();
}
