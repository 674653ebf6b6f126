#pragma once

#include "widgets/TouchDialog.h"

class QLabel;
class QTimer;
class SmoothButton;

// Caption and buttons: 0 "Error!", 1 "Confirmation" with Yes and No,
// 2 "Information", 3 "Warning!", 4 "Information" closing itself after 55 s;
// any other kind has no caption. Every kind but 1 shows OK alone.
using BigMessageKind = quint8;

// Shows text in the large message dialog and waits for it to close. True
// only for OK (Yes) or the space bar.
bool ShowBigMessage(QWidget* owner, const QString& text, BigMessageKind kind);

// The large touch-sized message box. Reached only through ShowBigMessage.
class TformBigMessage : public TouchDialog
{
    Q_OBJECT

public:
    explicit TformBigMessage(QWidget* owner);
    ~TformBigMessage() override;

    QLabel* labMessage;
    SmoothButton* sbOK;
    SmoothButton* sbCancel;
    QTimer* Timer;

    bool FOKPressed = false;

    void FormCreate();
    void sbOKClick();
    void sbCancelAllClick();
    void TimerTimer();
    void FormKeyUp(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
