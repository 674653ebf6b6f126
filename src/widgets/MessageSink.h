#pragma once

#include <QMessageBox>
#include <QString>

// The standard message dialogs of start-up, update and report failures. The
// screens' own messages use the large message dialog instead.
enum class MessageType { Plain, Information, Warning, Error, Confirmation };

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    // Shows the text modally and returns the button pressed.
    virtual QMessageBox::StandardButton show(
        MessageType type, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok)
        = 0;
};

class DialogMessageSink final : public MessageSink
{
public:
    QMessageBox::StandardButton show(
        MessageType type, const QString& text, QMessageBox::StandardButtons buttons) override;
};

MessageSink& appMessages();
void setAppMessages(MessageSink* sink);
