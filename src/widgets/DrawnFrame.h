#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

// The frame a window of the program draws itself, in place of the window
// manager's. Openbox puts buttons to minimise and maximise, and a menu
// offering both, on every title bar it draws, whatever the window asks; and
// minimising a dialog takes the full-screen main window under it along, with
// nothing on a touch screen to bring either back. So no window of the program
// has a title bar: each draws a silver border and, while it has a caption, a
// dark strip across its top that shows it.
//
// The frame is added around the client area as the window laid it out, once,
// when the window first shows (or at add(), before that).
class DrawnFrame final : public QObject
{
    Q_OBJECT

public:
    // Takes window's frame from the window manager and gives it one of its
    // own; before the window shows. A window given one already keeps it. The
    // frame belongs to the window; deleting it earlier takes it away.
    static DrawnFrame* give(QWidget* window);
    ~DrawnFrame() override;

    // The label that shows the caption.
    QLabel* captionStrip() const;
    // The room the frame takes around the client area; none before it is added.
    QMargins margins() const { return m_margins; }

    // Adds the frame now, unless it has been added already.
    void add();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DrawnFrame(QWidget* window);
    void place();

    QWidget* m_window;
    QPointer<QLabel> m_strip;
    QPointer<QWidget> m_border;
    QMargins m_margins;
    bool m_added = false;
};
