#pragma once

#include <QDialog>

// A dialog without a default or cancel key: Enter and Escape never close it
// by themselves, so a form that acts on released keys sees them first.
class KeyUpDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
