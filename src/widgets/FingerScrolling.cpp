#include "widgets/FingerScrolling.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QScroller>

namespace
{

// The press is held until the finger lifts or drags; a finger resting on a
// line before it drags must not select the line.
constexpr double kPressHeldUntilLiftedSeconds = 3600;
// A move off the drag's axis by less than this share of the move along it
// stays on the axis, so a list dragged up and down does not slide sideways.
constexpr double kAxisLock = 0.5;

// The scroller holds a press while it waits to see a tap or a drag, and eats
// the window system's double click meanwhile. The second tap of two quick ones
// on the same spot is given its double click back when the held press reaches
// the view, unless the window system's own got through.
class DoubleTapRestorer : public QObject
{
public:
    explicit DoubleTapRestorer(QWidget* viewport) : QObject(viewport), m_viewport(viewport)
    {
        viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_viewport || m_sending)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QPoint at = press->globalPosition().toPoint();
            m_secondTap = m_lastPress.isValid() && m_lastPress.elapsed() < QApplication::doubleClickInterval()
                && (at - m_lastPressAt).manhattanLength() < QApplication::startDragDistance();
            m_lastPress.start();
            m_lastPressAt = at;
            m_doubleClickSeen = false;
            break;
        }
        case QEvent::MouseButtonDblClick:
            m_doubleClickSeen = true;
            // A third quick tap starts a new pair.
            m_lastPress.invalidate();
            break;
        case QEvent::MouseButtonRelease: {
            if (!m_secondTap || m_doubleClickSeen)
                break;
            m_secondTap = false;
            m_lastPress.invalidate();
            const auto* release = static_cast<QMouseEvent*>(event);
            QMouseEvent doubleClick(QEvent::MouseButtonDblClick, release->position(), release->scenePosition(),
                release->globalPosition(), release->button(), release->buttons() | release->button(),
                release->modifiers(), release->pointingDevice());
            m_sending = true;
            QApplication::sendEvent(m_viewport, &doubleClick);
            m_sending = false;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_viewport;
    QElapsedTimer m_lastPress;
    QPoint m_lastPressAt;
    bool m_secondTap = false;
    bool m_doubleClickSeen = false;
    bool m_sending = false;
};

} // namespace

void scrollByFinger(QAbstractItemView* view)
{
    // The scroller moves the view by pixels; by items it would jump a line
    // at a time behind the finger.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QWidget* viewport = view->viewport();
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, kPressHeldUntilLiftedSeconds);
    properties.setScrollMetric(QScrollerProperties::AxisLockThreshold, kAxisLock);
    const QVariant always = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, always);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, always);
    scroller->setScrollerProperties(properties);
    new DoubleTapRestorer(viewport);
}
