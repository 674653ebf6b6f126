#include "widgets/WorkingSign.h"

#include "widgets/WidgetFactory.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

WorkingSign::WorkingSign(QWidget* parent, const QString& text) : RoundedPanel(parent), m_text(makeTextLabel(this, text))
{
    m_text->setObjectName(QStringLiteral("labWorking"));
    m_text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    hide();
}

WorkingSign::~WorkingSign()
{
    takeAway();
}

void WorkingSign::showNow()
{
    if (m_up || !window()->isVisible())
        return;
    m_up = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    show();
    raise();
    // Painted and flushed to the screen now: the wait that follows holds the
    // event loop, which would paint it only when the wait is over.
    repaint();
    QTimer::singleShot(0, this, &WorkingSign::takeAway);
}

void WorkingSign::takeAway()
{
    if (!m_up)
        return;
    m_up = false;
    hide();
    QApplication::restoreOverrideCursor();
}
