/*
 * Saves process-wide state when a guard is made and puts it back when it goes, along with one part
 * from each registered factory; the listener wraps each test in its own guard.
 */
#include "support/ProcessStateGuard.h"

#include <QDir>

namespace
{

std::vector<ProcessStatePartFactory>& partFactories()
{
    // A function-local static, so registrations made during other files' static initialization
    // find it already constructed.
    static std::vector<ProcessStatePartFactory> factories;
    return factories;
}

} // namespace

ProcessStatePartRegistration::ProcessStatePartRegistration(ProcessStatePartFactory factory)
{
    partFactories().push_back(factory);
}

ProcessStateGuard::ProcessStateGuard()
    : m_formats(formatSettings()),
      m_environment(QProcessEnvironment::systemEnvironment()),
      m_currentFolder(QDir::currentPath())
{
    for (ProcessStatePartFactory make : partFactories())
        m_parts.push_back(make());
    ++s_live;
}

ProcessStateGuard::~ProcessStateGuard()
{
    // Parts are destroyed newest first, and only then are the base settings restored.
    while (!m_parts.empty())
        m_parts.pop_back();
    formatSettings() = m_formats;
    restoreEnvironment();
    QDir::setCurrent(m_currentFolder);
    --s_live;
}

void ProcessStateGuard::restoreEnvironment() const
{
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    // Names added since the snapshot are removed; then names missing or changed are set back, and
    // unchanged ones are left alone.
    for (const QString& name : now.keys()) {
        if (!m_environment.contains(name))
            qunsetenv(name.toLocal8Bit().constData());
    }
    for (const QString& name : m_environment.keys()) {
        const QString value = m_environment.value(name);
        if (!now.contains(name) || now.value(name) != value)
            qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit());
    }
}

void ProcessStateListener::OnTestStart(const ::testing::TestInfo&)
{
    m_guard = std::make_unique<ProcessStateGuard>();
}

void ProcessStateListener::OnTestEnd(const ::testing::TestInfo&)
{
    m_guard.reset();
}
