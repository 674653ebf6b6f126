#include "widgets/ModalDialog.h"

bool runModal(QDialog* dialog)
{
    const QPointer<QDialog> alive(dialog);
    dialog->exec();
    return !alive.isNull();
}
