#pragma once

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QScreen;

// The base of the touch screens' dialogs. Enter never closes one by itself,
// and Escape is the dialog's Cancel button or nothing, so a form that acts on
// released keys sees them first. Without an owner a dialog belongs to the
// default owner (see defaultDialogOwner), so it still stays above whatever is
// in front.
class TouchDialog : public QDialog
{
    Q_OBJECT

public:
    // A title bar with the caption and a close button, or no frame at all.
    enum class CloseButton { Hidden, Shown };

    explicit TouchDialog(QWidget* owner, CloseButton closeButton = CloseButton::Hidden);

    // Escape presses button while it shows and may be pressed. A dialog
    // without a Cancel button has none, and Escape does nothing there.
    void setCancelButton(QAbstractButton* button);

    // The screen of the window the dialog is shown over; the primary screen
    // without one.
    QScreen* ownerScreen() const;
    // Centres the dialog, at its present size, on that screen's available area.
    void centerOnOwnerScreen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QAbstractButton> m_cancelButton;
};

// Centres window, at its present size, on the available area of screen; a
// missing screen leaves it where it is.
void centerOnScreen(QWidget* window, const QScreen* screen);
