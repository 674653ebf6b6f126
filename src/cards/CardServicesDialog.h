#pragma once

#include "widgets/TouchDialog.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class QLabel;
class QPushButton;
class TCardTransaction;

// The small dialog over the dimmed screen while a card transaction runs: a
// line of instructions, Cancel and Enter Card Number. Its timer fires once,
// 50 ms after it opens, and the card service runs the request from there.
// Escape does nothing: only Cancel ends a running request.
class TformProcessCard : public TouchDialog
{
    Q_OBJECT

public:
    enum class Look { Normal, BigButtons };

    // Shown over owner, the dimmed screen.
    TformProcessCard(TCardTransaction& cardTrans, Look look, QWidget* owner);

    QTimer* TimerSend;
    QPushButton* btnCancel;
    QPushButton* btnManualCard;
    QLabel* labInstructions;

    TCardTransaction& CardTrans() const { return m_cardTrans; }
    // The user asked to type the card number.
    bool DoManualCard() const { return FDoManualCard; }
    void setInstructions(const QString& text);
    QString instructions() const;

    void btnCancelClick();
    void btnManualCardClick();

private:
    friend class TvtCardServices;
    TCardTransaction& m_cardTrans;
    bool FDoManualCard = false;
};

// The screen behind the card dialog, dimmed: a window over the whole screen,
// above over's window and below the dialog, that shows the screen blended
// with black at 60 of 255. Without a compositor a window's own opacity is not
// drawn, so it draws the dimmed screen itself: the screen as it was when it
// opened, with the program's windows under it drawn anew as they change (the
// main screen's clock goes on). Where the screen cannot be read, it is a
// black window at that opacity.
class CardDialogBackdrop : public QWidget
{
public:
    explicit CardDialogBackdrop(QWidget* over);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();

    // The screen as it was when the backdrop opened.
    QPixmap m_screen;
    // What the backdrop dims: that screen with the windows under it as they
    // are now.
    QPixmap m_shown;
    // over's window and the windows it is shown over, the lowest first.
    QList<QPointer<QWidget>> m_under;
    QTimer m_redraw;
};
