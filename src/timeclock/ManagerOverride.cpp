#include "timeclock/ManagerOverride.h"

#include "data/CVNCommon.h"
#include "data/dmCVNMain.h"
#include "timeclock/Numberpad.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/WidgetFactory.h"

#include <QLabel>
#include <QPointer>

std::optional<QString> managerCodeFromNameId(const QString& sManagerNameID)
{
    const qsizetype open = sManagerNameID.lastIndexOf(QStringLiteral(" ("));
    if (open < 0)
        return std::nullopt;
    QString code = sManagerNameID.mid(open + 2);
    if (code.endsWith(u')'))
        code.chop(1);
    return code;
}

TformManagerOverride::TformManagerOverride(QWidget* owner, const Database& db) : TouchDialog(owner), m_db(db)
{
    setObjectName(QStringLiteral("formManagerOverride"));
    setWindowTitle(QStringLiteral("Access Denied"));
    setTag(this, kTagDark);
    setFont(arialFont(19, QFont::Bold));
    setFixedSize(438, 150);

    labAccessDenied = makeTextLabel(this, QStringLiteral("Access Denied"));
    labAccessDenied->setObjectName(QStringLiteral("labAccessDenied"));
    setTag(labAccessDenied, kTagWhiteText);
    labAccessDenied->setFont(arialFont(27, QFont::Bold));
    labAccessDenied->move(116, 24);
    labAccessDenied->adjustSize();

    sbOK = makeSmoothButton(
        this, QStringLiteral("sbOK"), QStringLiteral("OK"), QRect(37, 78, 149, 48), arialFont(19, QFont::Bold));
    sbManager = makeSmoothButton(this, QStringLiteral("sbManager"), QStringLiteral("Override"), QRect(254, 78, 147, 48),
        arialFont(19, QFont::Bold));
    for (SmoothButton* button : { sbOK, sbManager })
        setTextColor(button, QPalette::ButtonText, colorFromBgr(kDialogButtonTextBgr));
    connect(sbOK, &QAbstractButton::clicked, this, guard(this, &TformManagerOverride::sbOKClick));
    connect(sbManager, &QAbstractButton::clicked, this, guard(this, &TformManagerOverride::sbManagerClick));

    centerOnOwnerScreen();
    FormCreate();
}

void TformManagerOverride::FormCreate()
{
    ApplyColorScheme(this);
}

void TformManagerOverride::sbOKClick()
{
    FDoOverride = false;
    close();
}

void TformManagerOverride::sbManagerClick()
{
    FDoOverride = false;
    FManagerNameID.clear();
    overrideAsked = true;
    // Hiding ends the dialog's modal run; ShowManagerOverride takes over.
    hide();
}

void TformManagerOverride::askManager()
{
    // The dialog, and the keypad with it, may be freed while the keypad runs
    // (its owner closing); then nobody approved.
    QPointer<TformManagerOverride> self(this);
    const int operation = FOperation;
    const QString discountGroups = FDiscountGroups;
    bool approved = false;
    runShowingErrors([&] {
        int value = 0;
        approved = ShowNumberPad(m_db, this, value, QStringLiteral("Enter PIN"), kManagerPinMode, true) && self
            && DataModuleMain->CanManagerOverride(operation, discountGroups);
    });
    // Whatever happened, the manager is forgotten before anyone else asks.
    const QString managerNameID = DataModuleMain->ClearManagerOverride();
    if (!self)
        return;
    FDoOverride = approved;
    FManagerNameID = managerNameID;
}

bool ShowManagerOverride(const Database& db, QWidget* AOwner, int nOperation, QString& sManagerID,
    QString& sManagerNameID, const QString& sDiscountGroups)
{
    ModalDialog<TformManagerOverride> form(AOwner, db);
    form->FOperation = nOperation;
    form->FDiscountGroups = sDiscountGroups;

    // The screen the dialog is shown over. Once that has closed (the idle
    // close ends the program) the dialog never shows again.
    const QPointer<QWidget> screen = windowShownOver(form.get());
    const auto screenClosed = [&, shownOverScreen = !screen.isNull()] {
        return shownOverScreen && (screen.isNull() || !screen->isVisible());
    };

    bool approved = false;
    while (form) {
        form->overrideAsked = false;
        if (!form.exec() || !form->overrideAsked)
            break;
        form->askManager();
        if (form && form->FDoOverride) {
            approved = true;
            break;
        }
        // Not approved: the dialog shows again for another try or OK.
        if (screenClosed())
            break;
    }

    if (approved) {
        sManagerNameID = form->FManagerNameID;
        if (const std::optional<QString> code = managerCodeFromNameId(sManagerNameID))
            sManagerID = *code;
    } else {
        sManagerNameID.clear();
        sManagerID.clear();
    }
    return approved;
}
