#include "timeclock/ManagerOverride.h"

#include "widgets/BgrColor.h"
#include "data/CVNCommon.h"
#include "widgets/Fonts.h"
#include "timeclock/Numberpad.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/TimeClockApplication.h"
#include "data/dmCVNMain.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

QString ManagerCodeFromNameID(const QString& sManagerNameID)
{
    const qsizetype open = sManagerNameID.lastIndexOf(QStringLiteral(" ("));
    if (open < 0)
        return QString();
    QString code = sManagerNameID.mid(open + 2);
    if (code.endsWith(u')'))
        code.chop(1);
    return code;
}

namespace
{

SmoothButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new SmoothButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(arialFont(19, true));
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, colorFromBgr(0x2C2C2C));
    button->setPalette(pal);
    return button;
}

} // namespace

TformManagerOverride::TformManagerOverride(QWidget* owner)
    : QDialog(owner ? owner : QApplication::activeWindow(),
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("formManagerOverride"));
    setWindowTitle(QStringLiteral("Access Denied"));
    setTag(this, 1);
    setFont(arialFont(19, true));
    setFixedSize(438, 150);

    labAccessDenied = new QLabel(QStringLiteral("Access Denied"), this);
    labAccessDenied->setObjectName(QStringLiteral("labAccessDenied"));
    setTag(labAccessDenied, 3);
    labAccessDenied->setFont(arialFont(27, true));
    labAccessDenied->move(116, 24);
    labAccessDenied->adjustSize();

    sbOK = makeButton(this, "sbOK", QStringLiteral("OK"), QRect(37, 78, 149, 48));
    sbManager = makeButton(this, "sbManager", QStringLiteral("Override"), QRect(254, 78, 147, 48));
    connect(sbOK, &QAbstractButton::clicked, this, [this] { RunShowingErrors([this] { sbOKClick(); }); });
    connect(sbManager, &QAbstractButton::clicked, this, [this] { RunShowingErrors([this] { sbManagerClick(); }); });

    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());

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
    FOverrideAsked = true;
    // Hiding ends the dialog's modal run; ShowManagerOverride takes over.
    hide();
}

void TformManagerOverride::AskManager()
{
    // The dialog, and the keypad with it, may be freed while the keypad runs
    // (its owner closing); then nobody approved.
    QPointer<TformManagerOverride> self(this);
    const int operation = FOperation;
    const QString discountGroups = FDiscountGroups;
    bool approved = false;
    RunShowingErrors([&] {
        int value = 0;
        approved = ShowNumberPad(this, value, QStringLiteral("Enter PIN"), npmManagerPIN, true) && self
            && DataModuleMain->CanManagerOverride(operation, discountGroups);
    });
    // Whatever happened, the manager is forgotten before anyone else asks.
    const QString managerNameID = DataModuleMain->ClearManagerOverride();
    if (!self)
        return;
    FDoOverride = approved;
    FManagerNameID = managerNameID;
}

bool ShowManagerOverride(
    QWidget* AOwner, int nOperation, QString& sManagerID, QString& sManagerNameID, const QString& sDiscountGroups)
{
    QPointer<TformManagerOverride> form = new TformManagerOverride(AOwner);
    const auto release = qScopeGuard([&form] { delete form; });
    form->FOperation = nOperation;
    form->FDiscountGroups = sDiscountGroups;

    bool approved = false;
    while (form) {
        form->FOverrideAsked = false;
        form->exec();
        if (!form || !form->FOverrideAsked)
            break;
        form->AskManager();
        if (form && form->FDoOverride) {
            approved = true;
            break;
        }
        // Not approved: the dialog shows again for another try or OK.
    }

    if (approved) {
        sManagerNameID = form->FManagerNameID;
        sManagerID = ManagerCodeFromNameID(sManagerNameID);
    } else {
        sManagerNameID.clear();
        sManagerID.clear();
    }
    return approved;
}
