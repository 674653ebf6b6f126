#pragma once

#include <QDialog>
#include <QMargins>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QScreen;

// The base of the touch screens' dialogs. Enter never closes one by itself,
// and Escape is the dialog's Cancel button or nothing, so a form that acts on
// released keys sees them first. Without an owner a dialog belongs to the
// window taking the input, or to the main form, so it still stays above
// whatever is in front.
//
// A dialog without a frame of the window manager's draws its own: a border
// and, while it has a caption, a strip across the top that shows it. The
// frame is added around the client area as designed when the dialog first
// shows.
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

    // The label that shows the caption; null on a dialog the window manager
    // frames.
    QLabel* captionStrip() const { return m_captionStrip; }
    // The dialog's area inside its own frame, in its own coordinates.
    QRect clientArea() const { return rect().marginsRemoved(m_frame); }

    void setVisible(bool visible) override;

protected:
    // A full-screen dialog lays out a strip of its own: that strip shows its
    // text exactly as given (leading blanks included) while the window keeps
    // its title, and the dialog draws no frame around itself.
    void setCaptionStrip(QLabel* strip, const QString& text);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void addFrame();

    QPointer<QAbstractButton> m_cancelButton;
    QLabel* m_captionStrip = nullptr;
    bool m_ownStrip = false;
    bool m_frameAdded = false;
    QMargins m_frame;
};

// Centres window, at its present size, on the available area of screen; a
// missing screen leaves it where it is.
void centerOnScreen(QWidget* window, const QScreen* screen);
