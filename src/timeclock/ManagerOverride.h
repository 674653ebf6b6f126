#pragma once

#include "db/Database.h"
#include "widgets/TouchDialog.h"

#include <optional>

class QLabel;
class SmoothButton;

// The staff code in the approving manager's "name (code)" text: what stands
// between the last " (" and the closing parenthesis, so a name that holds
// parentheses itself still gives the code. Nothing when there is no " (",
// and the caller's code stays as it was.
std::optional<QString> managerCodeFromNameId(const QString& sManagerNameID);

// Tells the staff member that an operation is refused and offers a manager's
// approval. Reached only through ShowManagerOverride, which runs its loop:
// Override hides the dialog, the PIN keypad asks for a manager, and the
// dialog comes back unless that manager may approve.
class TformManagerOverride : public TouchDialog
{
    Q_OBJECT

public:
    TformManagerOverride(QWidget* owner, const Database& db);

    QLabel* labAccessDenied;
    SmoothButton* sbOK;
    SmoothButton* sbManager;

    QString FManagerNameID;
    bool FDoOverride = false;
    int FOperation = 0;
    QString FDiscountGroups;
    // Override was pressed: the dialog is hidden and waits for the manager.
    bool overrideAsked = false;

    void FormCreate();
    void sbOKClick();
    void sbManagerClick();
    // Asks for a manager's PIN on the keypad and tests that manager's
    // permission for the operation; the data module forgets the manager after.
    void askManager();

private:
    Database m_db;
};

// True when a manager approved nOperation: sManagerNameID receives
// "name (code)" and sManagerID the code (unchanged when the text holds no
// " ("). False when nobody did, and both are emptied. sDiscountGroups matters only for operation -1.
bool ShowManagerOverride(const Database& db, QWidget* AOwner, int nOperation, QString& sManagerID,
    QString& sManagerNameID, const QString& sDiscountGroups = QString());
