#pragma once

#include <QTimer>
#include <Qt>

// The keyboard keys both on-screen keypads answer besides digits: Backspace,
// Enter for OK, Escape for Cancel, Delete for C. A swipe's own Enter must not
// press OK while the stripe is still coming in.
template <typename Keypad> void pressKeypadKey(Keypad& pad, int key, const QTimer& scan)
{
    switch (key) {
    case Qt::Key_Backspace:
        pad.btnBackspaceClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!scan.isActive())
            pad.btnOkClick();
        break;
    case Qt::Key_Escape:
        pad.btnCancelClick();
        break;
    case Qt::Key_Delete:
        pad.btnClearClick();
        break;
    default:
        break;
    }
}
