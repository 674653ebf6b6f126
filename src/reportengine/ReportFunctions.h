#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// Functions and procedures that the host program lends to report templates.
// A template calls them by name inside a text item's expression; the engine
// makes a fresh function object for each call and frees it afterwards.

// The parameters of one call, read and written by index. A function's
// result goes in the slot after its last argument.
class ReportFunctionParams
{
public:
    explicit ReportFunctionParams(QVariantList values) : m_values(std::move(values)) { }
    int count() const { return int(m_values.size()); }
    // An empty value for an index past the end.
    QVariant value(int index) const { return index >= 0 && index < m_values.size() ? m_values[index] : QVariant(); }
    void setValue(int index, const QVariant& value);
    const QVariantList& values() const { return m_values; }

private:
    QVariantList m_values;
};

// The engine's system function. Its members keep the names under which the
// suite's functions override them.
class ReportFunction
{
public:
    virtual ~ReportFunction() = default;
    // The heading under which a designer would list the function.
    virtual QString Category() const = 0;
    // Pascal-style declaration the parameters are taken from, e.g.
    // "function Name(sText : string; n : integer) : string;".
    virtual QString GetSignature() const = 0;
    virtual bool IsFunction() const = 0;
    virtual bool HasParams() const = 0;
    virtual void ExecuteFunction(ReportFunctionParams& params) = 0;
};

// One declared parameter: its name and type as written ("integer", "string",
// "TStringList"...).
struct ReportFunctionParam {
    QString name;
    QString type;
};

struct ReportFunctionSignature {
    QString name;
    bool isFunction = false;
    std::vector<ReportFunctionParam> params;
    QString resultType;
};

// Reads a declaration such as "procedure P(a, b : integer; c: TStringList);".
// False when the text is not one.
bool parseReportFunctionSignature(const QString& text, ReportFunctionSignature& out);

using ReportFunctionFactory = std::function<std::unique_ptr<ReportFunction>()>;

// The process's registry, names compared regardless of case. Used on the
// user-interface thread only.
namespace ReportFunctionRegistry
{
// Replaces an entry of the same name.
void registerFunction(const QString& name, ReportFunctionFactory factory);
void unregisterFunction(const QString& name);
bool isRegistered(const QString& name);
QStringList names();
// A new object for one call, or null for a name not registered.
std::unique_ptr<ReportFunction> create(const QString& name);
} // namespace ReportFunctionRegistry
