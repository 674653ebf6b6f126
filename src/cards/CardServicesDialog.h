#pragma once

#include "widgets/TouchDialog.h"

class QLabel;
class QPushButton;
class QTimer;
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

    TformProcessCard(TCardTransaction& cardTrans, Look look);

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

// The screen behind the card dialog, dimmed: a black window over the whole
// screen, mostly see-through.
class CardDialogBackdrop : public QWidget
{
public:
    explicit CardDialogBackdrop(QWidget* over);
};
