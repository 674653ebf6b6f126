#pragma once

#include <QDialog>
#include <QPointer>
#include <utility>

// Runs dialog modally. Every dialog's modal run starts here, so how a dialog
// stands to the window it is shown over is decided in this one place: it has
// no title bar of the window manager's, where a tap could minimise the
// program (it draws its own frame), it is transient for that window, stays on
// top where that window does, and takes the input once shown. False when the
// dialog was freed meanwhile, taken along by its owner.
bool runModal(QDialog* dialog);

// The owner of a dialog that names none: the modal dialog taking the input,
// else the window in front, else the program's main form while it shows.
// Null when none of them is there.
QWidget* defaultDialogOwner();
// The window a dialog is shown over: its owner's window, or, while that is
// hidden, the nearest owner above it that shows; without one that shows, the
// default owner. Null when there is none.
QWidget* windowShownOver(const QWidget* dialog);
// Makes window transient for over (nothing when null) and gives it over's
// stay-on-top, so that the window manager keeps it above over.
void standOver(QWidget* window, QWidget* over);
// standOver, and once shown the dialog is raised and activated.
void placeOver(QDialog* dialog, QWidget* over);

// The modal life of one dialog in its show function: created on construction,
// run by exec as often as the show function asks, read between runs, and
// freed when the show function returns, by whichever way it leaves. The
// owner may free the dialog while it runs; the holder then tests false and
// frees nothing.
//
//     ModalDialog<TformBigMessage> form(owner);
//     form->labMessage->setText(text);
//     if (!form.exec())
//         return false;
//     return form->FOKPressed;
template <typename Dialog> class ModalDialog
{
public:
    template <typename... Args> explicit ModalDialog(Args&&... args) : m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~ModalDialog() { delete m_dialog.data(); }

    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    // False once the dialog is gone.
    explicit operator bool() const { return !m_dialog.isNull(); }
    Dialog* get() const { return m_dialog.data(); }
    Dialog* operator->() const { return m_dialog.data(); }

    // See runModal.
    bool exec() { return m_dialog && runModal(m_dialog.data()); }

private:
    QPointer<Dialog> m_dialog;
};
