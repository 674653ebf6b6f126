#include "widgets/MessageSink.h"

#include "widgets/ModalDialog.h"
#include "widgets/TimeClockApplication.h"

#include <QApplication>

QMessageBox::StandardButton DialogMessageSink::show(
    MessageType type, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
    case MessageType::Plain:
        break;
    case MessageType::Information:
        icon = QMessageBox::Information;
        break;
    case MessageType::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageType::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageType::Confirmation:
        icon = QMessageBox::Question;
        break;
    }
    QMessageBox box(icon, TimeClockApplication::title(), text, buttons, QApplication::activeWindow());
    runModal(&box);
    return QMessageBox::StandardButton(box.result());
}

namespace
{
DialogMessageSink g_dialogs;
MessageSink* g_sink = &g_dialogs;
} // namespace

MessageSink& appMessages()
{
    return *g_sink;
}

void setAppMessages(MessageSink* sink)
{
    g_sink = sink ? sink : &g_dialogs;
}
