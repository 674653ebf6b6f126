#pragma once

#include <QDialog>

class QScreen;

// The base of the touch screens' dialogs. Enter never closes one by itself,
// and Escape only where the dialog asks for it, so a form that acts on
// released keys sees them first. Without an owner a dialog belongs to the
// active window, so it still stays above whatever is in front.
class TouchDialog : public QDialog
{
    Q_OBJECT

public:
    // Whether the title bar offers a close button beside the caption.
    enum class CloseButton { Hidden, Shown };
    // What Escape does: nothing, or close the dialog as its rejection.
    enum class EscapeKey { Ignored, Closes };

    explicit TouchDialog(
        QWidget* owner, CloseButton closeButton = CloseButton::Hidden, EscapeKey escapeKey = EscapeKey::Ignored);

    // The screen of the window the dialog is shown over; the primary screen
    // without one.
    QScreen* ownerScreen() const;
    // Centres the dialog, at its present size, on that screen's available area.
    void centerOnOwnerScreen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    EscapeKey m_escapeKey;
};

// Centres window, at its present size, on the available area of screen; a
// missing screen leaves it where it is.
void centerOnScreen(QWidget* window, const QScreen* screen);
