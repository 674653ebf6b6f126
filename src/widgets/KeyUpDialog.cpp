/*
 * Accepting Escape, Enter and Return here keeps QDialog from acting on them; other keys pass on.
 */
#include "widgets/KeyUpDialog.h"

#include <QKeyEvent>

void KeyUpDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
