#include "widgets/AppMessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <stdexcept>

namespace
{

QPointer<QWidget> g_mainForm;

} // namespace

AppMessage::AppMessage(int message, qintptr wParam, qintptr lParam)
    : QEvent(eventType(message)), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type AppMessage::eventType(int message)
{
    if (message < QEvent::User || message > QEvent::MaxUser)
        throw std::out_of_range(QStringLiteral("%1 is not an application message number").arg(message).toStdString());
    return QEvent::Type(message);
}

void postAppMessage(QObject* form, int message, qintptr wParam, qintptr lParam)
{
    QCoreApplication::postEvent(form, new AppMessage(message, wParam, lParam));
}

QList<QWidget*> appForms()
{
    QList<QWidget*> forms;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType kind = widget->windowType();
        if (kind == Qt::Window || kind == Qt::Dialog)
            forms << widget;
    }
    return forms;
}

QWidget* appMainForm()
{
    return g_mainForm;
}

void setAppMainForm(QWidget* form)
{
    g_mainForm = form;
}
