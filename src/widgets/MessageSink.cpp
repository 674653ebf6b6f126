#include "widgets/MessageSink.h"

#include "format/ProcessService.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/TimeClockApplication.h"

namespace
{

constexpr int kTouchFontSize = 19;

// The touch look of the program's own dialogs: the dark form, white type and
// white finger-sized buttons with a silver bevel and near-black captions.
const QString kTouchStyle = QStringLiteral(
    // The frame the box draws (its caption and a silver border) keeps it
    // apart from a dialog of the same grey beneath it.
    "QMessageBox { background: #414141; }"
    // Style sheets end the font's inheritance: the buttons are given the type themselves.
    "QMessageBox * { font-family: \"Liberation Sans\"; font-size: 19px; }"
    "QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }"
    "QMessageBox QLabel { color: white; }"
    "QPushButton { min-width: 145px; min-height: 55px; padding: 0 12px; color: #2c2c2c; font-weight: bold;"
    " border: 2px solid #c0c0c0; border-radius: 6px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:0.5 #f4f4f4, stop:1 white); }"
    "QPushButton:pressed { background: #d9d9d9; }");

} // namespace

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
    QMessageBox box(icon, TimeClockApplication::title(), text, QMessageBox::NoButton, defaultDialogOwner());
    // The texts carry server names, file names and database errors: shown as
    // written, never read as markup, with their line breaks.
    box.setTextFormat(Qt::PlainText);
    box.setFont(arialFont(kTouchFontSize));
    // Before the buttons exist: whether they carry icons is settled as each is made.
    box.setStyleSheet(kTouchStyle);
    box.setStandardButtons(buttons);
    runModal(&box);
    return QMessageBox::StandardButton(box.result());
}

namespace
{
ProcessService<MessageSink> g_sink([]() -> MessageSink& {
    static DialogMessageSink dialogs;
    return dialogs;
});
} // namespace

MessageSink& appMessages()
{
    return g_sink.get();
}

void setAppMessages(MessageSink* sink)
{
    g_sink.install(sink);
}
