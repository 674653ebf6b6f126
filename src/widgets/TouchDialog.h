#pragma once

#include <QDialog>
#include <QPointer>

class DrawnFrame;
class QAbstractButton;
class QLabel;
class QScreen;

// The base of the touch screens' dialogs. Enter never closes one by itself,
// and Escape is the dialog's Cancel button or nothing, so a form that acts on
// released keys sees them first. Without an owner a dialog belongs to the
// window taking the input, or to the main form, so it still stays above
// whatever is in front.
//
// A dialog draws its own frame (DrawnFrame), never the window manager's: a
// border and, while it has a caption, a strip across the top that shows it.
class TouchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TouchDialog(QWidget* owner);

    // Escape presses button while it shows and may be pressed. A dialog
    // without a Cancel button has none, and Escape does nothing there.
    void setCancelButton(QAbstractButton* button);

    // The screen of the window the dialog is shown over; the primary screen
    // without one.
    QScreen* ownerScreen() const;
    // Centres the dialog, at its present size, on that screen's available area.
    void centerOnOwnerScreen();

    // The label that shows the caption.
    QLabel* captionStrip() const;
    // The dialog's area inside its own frame, in its own coordinates.
    QRect clientArea() const;

    void setVisible(bool visible) override;

protected:
    // A full-screen dialog lays out a strip of its own: that strip shows its
    // text exactly as given (leading blanks included) while the window keeps
    // its title, and the dialog draws no frame around itself.
    void setCaptionStrip(QLabel* strip, const QString& text);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QAbstractButton> m_cancelButton;
    QPointer<DrawnFrame> m_frame;
    QPointer<QLabel> m_ownStrip;
};

// Centres window, at its present size, on the available area of screen; a
// missing screen leaves it where it is.
void centerOnScreen(QWidget* window, const QScreen* screen);
