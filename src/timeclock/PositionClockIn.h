#pragma once

#include "widgets/TouchDialog.h"

#include <QList>

class Database;
class SmoothButton;

// One position a staff member may clock in under: 1 to 3 for the Staff
// fields "Title", "Title 2" and "Title 3".
struct PositionChoice {
    int position = 0;
    QString title;
};

// The positions that have a title, in field order. A blank title is no
// position, so nobody can clock in under it.
QList<PositionChoice> positionChoices(const QString& sTitle, const QString& sTitle2, const QString& sTitle3);

// Asks which of a staff member's titles a clock-in is for. Reached only
// through ChoosePosition.
class TformPositionClockIn : public TouchDialog
{
    Q_OBJECT

public:
    explicit TformPositionClockIn(QWidget* owner);

    SmoothButton* btnPosition1;
    SmoothButton* btnPosition2;
    SmoothButton* btnPosition3;

    // The position chosen; 1 until a button is pressed.
    int FPositionPressed = 1;

    void FormCreate();
    void btnPosition1Click(SmoothButton* Sender);
    // One button per choice, each tagged with its position; the rest hidden
    // and the dialog fitted to what shows.
    void showChoices(const QList<PositionChoice>& choices);
};

// The position the staff member of code chooses; 1 when the dialog is closed
// without a choice or nobody has that code ("No Staff found" is shown then).
int ChoosePosition(const Database& db, QWidget* AOwner, const QString& code);
