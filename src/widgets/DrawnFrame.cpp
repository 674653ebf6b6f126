#include "widgets/DrawnFrame.h"

#include "widgets/Fonts.h"
#include "widgets/WidgetFactory.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace
{

constexpr int kBorder = 2;
constexpr int kStripHeight = 36;
constexpr int kStripFontSize = 19;
constexpr int kStripIndent = 10;
// Near black under white type: apart from the dark and the light dialogs
// alike. The silver border keeps a window apart from a screen of its own grey.
const QColor kStripColor(0x1c, 0x1c, 0x1c);
const QColor kBorderColor(0xc0, 0xc0, 0xc0);

// What a window asks of the title bar it no longer has.
constexpr Qt::WindowFlags kTitleBarHints = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
    | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowShadeButtonHint;

// The border, drawn over the window's edge above whatever lies there; taps
// go through it.
class Border final : public QWidget
{
public:
    explicit Border(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("frameBorder"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect r = rect();
        painter.fillRect(QRect(0, 0, r.width(), kBorder), kBorderColor);
        painter.fillRect(QRect(0, r.height() - kBorder, r.width(), kBorder), kBorderColor);
        painter.fillRect(QRect(0, 0, kBorder, r.height()), kBorderColor);
        painter.fillRect(QRect(r.width() - kBorder, 0, kBorder, r.height()), kBorderColor);
    }
};

} // namespace

DrawnFrame* DrawnFrame::give(QWidget* window)
{
    if (auto* frame = window->findChild<DrawnFrame*>(QString(), Qt::FindDirectChildrenOnly))
        return frame;
    const Qt::WindowFlags frameless
        = (window->windowFlags() & ~kTitleBarHints) | Qt::CustomizeWindowHint | Qt::FramelessWindowHint;
    if (window->windowFlags() != frameless)
        window->setWindowFlags(frameless);
    return new DrawnFrame(window);
}

DrawnFrame::DrawnFrame(QWidget* window) : QObject(window), m_window(window)
{
    m_strip = makeTextLabel(window);
    m_strip->setObjectName(QStringLiteral("labCaptionStrip"));
    m_strip->setFont(arialFont(kStripFontSize, QFont::Bold));
    m_strip->setIndent(kStripIndent);
    m_strip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_strip->setAutoFillBackground(true);
    QPalette strip = m_strip->palette();
    strip.setColor(QPalette::Window, kStripColor);
    strip.setColor(QPalette::WindowText, Qt::white);
    m_strip->setPalette(strip);
    m_strip->hide();
    m_border = new Border(window);
    window->installEventFilter(this);
}

DrawnFrame::~DrawnFrame()
{
    delete m_strip.data();
    delete m_border.data();
}

QLabel* DrawnFrame::captionStrip() const
{
    return m_strip;
}

void DrawnFrame::add()
{
    // Once, around the client area as the window laid it out, so a window
    // shown again (after hiding while another asked) keeps its frame.
    if (m_added)
        return;
    m_added = true;
    const bool captioned = !m_window->windowTitle().isEmpty();
    m_margins = QMargins(kBorder, kBorder + (captioned ? kStripHeight : 0), kBorder, kBorder);
    const QPoint shift(m_margins.left(), m_margins.top());
    const QSize extra(m_margins.left() + m_margins.right(), m_margins.top() + m_margins.bottom());

    QLayout* box = m_window->layout();
    if (box) {
        // The window's own margins, not its layout's: a layout places its
        // menu bar inside the one and outside the other.
        m_window->setContentsMargins(m_window->contentsMargins() + m_margins);
    } else {
        for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != m_strip && child != m_border && !child->isWindow())
                child->move(child->pos() + shift);
        }
    }
    // A window of fixed size keeps its client area as designed and grows by
    // the frame (a layout of fixed size grows by its margins by itself). One
    // that may be resized keeps its size and place, which it may keep in its
    // settings (the report designer does), and the frame takes room inside.
    const bool fixedLayout = box && box->sizeConstraint() == QLayout::SetFixedSize;
    const bool fixedSize = !fixedLayout && m_window->minimumSize() == m_window->maximumSize();
    if (fixedSize)
        m_window->setFixedSize(m_window->size() + extra);
    // A window centred on its screen stays centred; one placed by a corner
    // (the keypad at the top right) keeps its top and its right edge. One not
    // placed yet is placed as it shows, frame and all.
    if ((fixedLayout || fixedSize) && m_window->testAttribute(Qt::WA_Moved)) {
        const QScreen* at = m_window->screen();
        if (at && (m_window->geometry().center() - at->availableGeometry().center()).manhattanLength() <= 1)
            m_window->move(m_window->pos() - QPoint(extra.width() / 2, extra.height() / 2));
        else
            m_window->move(m_window->pos() - QPoint(extra.width(), 0));
    }

    m_strip->setText(m_window->windowTitle());
    m_strip->setVisible(captioned);
    m_border->show();
    place();
    m_strip->raise();
    m_border->raise();
}

void DrawnFrame::place()
{
    m_strip->setGeometry(kBorder, kBorder, m_window->width() - 2 * kBorder, kStripHeight);
    m_border->setGeometry(m_window->rect());
}

bool DrawnFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // Before the window's own handler, which may size and place it.
            add();
            break;
        case QEvent::Resize:
            if (m_added)
                place();
            break;
        case QEvent::WindowTitleChange:
            m_strip->setText(m_window->windowTitle());
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
