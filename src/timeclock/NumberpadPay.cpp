#include "timeclock/NumberpadPay.h"

#include "data/BigMessage.h"
#include "data/CVNOrderCommon.h"
#include "data/dcApplicationService.h"
#include "data/dmCVNMain.h"
#include "timeclock/ManagerOverride.h"
#include "widgets/Beeper.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/WidgetFactory.h"
#include "widgets/dcTouchButton.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace
{

constexpr int kFullWidth = 1072;
constexpr int kKeypadWidth = 316;
constexpr int kHeight = 338;
constexpr int kScreenMargin = 50;
constexpr int kBlinkMs = 1000;
constexpr int kEditBarTab = 62;

constexpr quint32 kFormColor = 0xA0A0A0;
constexpr quint32 kPanelColor = 0x414141;
constexpr quint32 kRedKeyColor = 0x4343C2;
constexpr quint32 kGreenButtonColor = 0x9AC221;
constexpr quint32 kDefaultAmountColor = 0xFEDEA9;
constexpr quint32 kBlinkColor = 0x0000FF;

const QString kZeroBalance = QStringLiteral("This ticket has a balance of zero.");
const QString kOnlineOrder = QStringLiteral("SELECT \"Online Order\" FROM \"Order\" WHERE \"Number\" = ?");
// Opens TillItems as the keypad always has: a missing table stops it here.
const QString kTillItems = QStringLiteral("SELECT \"Number\" FROM \"TillItems\" LIMIT 0");

QFrame* makePanel(QWidget* parent, const QString& name, int width)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colorFromBgr(kPanelColor));
    panel->setPalette(pal);
    if (width > 0)
        panel->setFixedWidth(width);
    return panel;
}

TdcTouchButton* makeRedKey(
    QWidget* parent, const QString& name, const QString& caption, const QRect& geometry, TtbsButtonStyle style)
{
    TdcTouchButton* key = makeTouchKey(parent, name, caption, geometry, style, arialFont(19, QFont::Bold));
    key->setFaceColor(colorFromBgr(kRedKeyColor));
    setTextColor(key, QPalette::ButtonText, Qt::white);
    return key;
}

SmoothButton* makeGreenButton(
    QWidget* parent, const QString& name, const QString& caption, const QRect& geometry, const QFont& font)
{
    SmoothButton* button = makeSmoothButton(parent, name, caption, geometry, font);
    button->setFaceColor(colorFromBgr(kGreenButtonColor));
    setTextColor(button, QPalette::ButtonText, colorFromBgr(kDialogButtonTextBgr));
    return button;
}

bool isOnlineOrder(int ticketNumber)
{
    DbQuery order(DataModuleMain->DatabaseApp, kOnlineOrder);
    order.bind(ticketNumber).exec();
    return order.next() && !order.text(0).isEmpty();
}

} // namespace

TformNumberPadPay::TformNumberPadPay(QWidget* owner) : TouchDialog(owner)
{
    setObjectName(QStringLiteral("formNumberPadPay"));
    setWindowTitle(QStringLiteral("Enter Number"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(kFormColor));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panelQuickCash = makePanel(this, QStringLiteral("panelQuickCash"), 168);
    panelTips = makePanel(this, QStringLiteral("panelTips"), 168);
    panelTenders = makePanel(this, QStringLiteral("panelTenders"), 214);
    panelCard = makePanel(this, QStringLiteral("panelCard"), 214);
    panelKeypad = makePanel(this, QStringLiteral("panelKeypad"), 0);
    for (QFrame* side : { panelQuickCash, panelTips, panelTenders, panelCard }) {
        layout->addWidget(side);
        side->hide();
    }
    layout->addWidget(panelKeypad, 1);

    lstTenders = new QListWidget(panelTenders);
    lstTenders->setObjectName(QStringLiteral("lstTenders"));
    lstTenders->setGeometry(6, 10, 199, 318);
    lstTenders->setFont(arialFont(24));

    panelTest = new QFrame(panelKeypad);
    panelTest->setObjectName(QStringLiteral("panelTest"));
    panelTest->setGeometry(0, 65, 12, 165);
    panelTest->hide();

    shpDisplay = new QFrame(panelKeypad);
    shpDisplay->setObjectName(QStringLiteral("shpDisplay"));
    shpDisplay->setGeometry(15, 10, 280, 45);
    shpDisplay->setStyleSheet(QStringLiteral("background-color: #808080; border-radius: 6px;"));
    labDisplay = makeLabel(panelKeypad, QStringLiteral("labDisplay"), QRect(20, 14, 270, 37),
        arialFont(32, QFont::Bold), Qt::white, Qt::AlignCenter);
    labDisplay->setTextFormat(Qt::PlainText);

    const struct {
        const char* caption;
        QRect geometry;
    } digits[] = {
        { "1", { 17, 65, 48, 48 } },
        { "2", { 70, 65, 48, 48 } },
        { "3", { 126, 65, 48, 48 } },
        { "4", { 17, 119, 48, 48 } },
        { "5", { 71, 119, 48, 48 } },
        { "6", { 126, 119, 48, 48 } },
        { "7", { 17, 173, 48, 48 } },
        { "8", { 71, 173, 48, 48 } },
        { "9", { 126, 173, 48, 48 } },
        { "0", { 70, 227, 48, 48 } },
        { "00", { 126, 227, 48, 48 } },
    };
    for (const auto& d : digits) {
        const QString caption = QString::fromLatin1(d.caption);
        btnNumbers << makeTouchKey(panelKeypad, QStringLiteral("btnKey") + caption, caption, d.geometry, tbsCurveOut,
            arialFont(caption.size() == 2 ? 27 : 32, QFont::Bold));
    }
    btnClear
        = makeRedKey(panelKeypad, QStringLiteral("btnClear"), QStringLiteral("C"), QRect(16, 227, 48, 48), tbsCurveIn);
    btnBackspace = makeRedKey(
        panelKeypad, QStringLiteral("btnBackspace"), QStringLiteral("Backspace"), QRect(180, 65, 116, 48), tbsCurveIn);
    btnCancel = makeRedKey(
        panelKeypad, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(180, 227, 116, 48), tbsFlat);
    setCancelButton(btnCancel);
    btnOk = makeGreenButton(panelKeypad, QStringLiteral("btnOk"), QStringLiteral("OK"), QRect(181, 119, 116, 102),
        arialFont(29, QFont::Bold));
    btnPayFull = makeGreenButton(panelKeypad, QStringLiteral("btnPayFull"), QStringLiteral(" Pay full amount of "),
        QRect(16, 282, 159, 48), arialFont(15, QFont::Bold));
    btnPayHalf = makeGreenButton(panelKeypad, QStringLiteral("btnPayHalf"), QStringLiteral("Pay half"),
        QRect(181, 282, 116, 48), arialFont(15, QFont::Bold));

    TimerScan = new QTimer(this);
    TimerScan->setObjectName(QStringLiteral("TimerScan"));
    timerBlink = new QTimer(this);
    timerBlink->setObjectName(QStringLiteral("timerBlink"));
    timerBlink->setInterval(kBlinkMs);

    for (TdcTouchButton* key : std::as_const(btnNumbers))
        key->setOnAllClick(guard(this, &TformNumberPadPay::btnNumberClick));
    btnClear->setOnAllClick(guard(this, &TformNumberPadPay::btnClearClick));
    btnBackspace->setOnAllClick(guard(this, &TformNumberPadPay::btnBackspaceClick));
    btnCancel->setOnAllClick(guard(this, &TformNumberPadPay::btnCancelClick));
    connect(btnOk, &QAbstractButton::clicked, this, guard(this, &TformNumberPadPay::btnOkClick));
    connect(btnPayFull, &QAbstractButton::clicked, this, guard(this, &TformNumberPadPay::btnPayFullClick));
    connect(btnPayHalf, &QAbstractButton::clicked, this, guard(this, &TformNumberPadPay::btnPayHalfClick));
    connect(timerBlink, &QTimer::timeout, this, [this] { blinkTick(); });

    setFixedSize(kFullWidth, kHeight);
    FormCreate();
    // The keypad sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

TformNumberPadPay::~TformNumberPadPay()
{
    qApp->removeEventFilter(this);
}

void TformNumberPadPay::FormCreate()
{
    TDataModuleMain& dm = *DataModuleMain;
    FAllowAVS = dm.GetAppOptionBoolean(QStringLiteral("Allow AVS"), false);
    FAllowCVV = dm.GetAppOptionBoolean(QStringLiteral("Allow CVV"), false);
    FAllowTips = dm.GetAppOptionBoolean(QStringLiteral("Allow Tips"), false);
    FRequireLastFour = dm.GetAppOptionBoolean(QStringLiteral("Check Last Four Digits"), false);
    const QString signatureLine = QStringLiteral("Signature Line Over Amount");
    if (!dm.GetAppOptionString(signatureLine).isEmpty())
        FSignatureLineOverAmount = dm.GetAppOptionCurrency(signatureLine);
    FBusinessDay = ApplicationServices()->GetCurrentBusinessDay();
    DbQuery(dm.DatabaseApp, kTillItems).exec();
    entry.FUsingDefaultAmount = true;
}

void TformNumberPadPay::AddDigit(const QString& text)
{
    if (!entry.AddDigit(text)) {
        appBeeper().beep();
        return;
    }
    RefreshAmount();
}

void TformNumberPadPay::RefreshAmount()
{
    timerBlink->stop();
    labDisplay->show();
    entry.RefreshAmount();
    setTextColor(labDisplay, QPalette::WindowText,
        entry.FUsingDefaultAmount ? colorFromBgr(kDefaultAmountColor) : QColor(Qt::white));
    labDisplay->setText(entry.displayText());
}

void TformNumberPadPay::SetAmount(Money amount)
{
    const QStringList messages = entry.SetAmount(amount);
    RefreshAmount();
    showMessages(messages);
}

void TformNumberPadPay::showMessages(const QStringList& messages)
{
    QPointer<TformNumberPadPay> self(this);
    for (const QString& message : messages) {
        if (!self)
            return;
        ShowBigMessage(this, message, 0);
    }
}

void TformNumberPadPay::startBlinking(const QString& text)
{
    labDisplay->setText(text);
    setTextColor(labDisplay, QPalette::WindowText, colorFromBgr(kBlinkColor));
    labDisplay->show();
    timerBlink->start();
}

bool TformNumberPadPay::isBlinking() const
{
    return timerBlink->isActive();
}

void TformNumberPadPay::blinkTick()
{
    labDisplay->setVisible(!labDisplay->isVisible());
}

void TformNumberPadPay::showKeypadOnly()
{
    for (QFrame* side : { panelQuickCash, panelTips, panelTenders, panelCard })
        side->hide();
    setFixedSize(kKeypadWidth, kHeight);
}

void TformNumberPadPay::btnNumberClick(TdcTouchButton* Sender)
{
    AddDigit(Sender->Caption());
}

void TformNumberPadPay::btnClearClick()
{
    entry.clear();
    RefreshAmount();
}

void TformNumberPadPay::btnBackspaceClick()
{
    if (entry.backspace())
        RefreshAmount();
}

void TformNumberPadPay::btnOkClick()
{
    FOKPressed = true;
    close();
}

void TformNumberPadPay::btnCancelClick()
{
    FOKPressed = false;
    close();
}

void TformNumberPadPay::btnPayFullClick()
{
    entry.FUsingDefaultAmount = false;
    SetAmount(entry.FFullAmount);
    if (entry.FShowPanelType != kPanelPayButtonsStay)
        btnOkClick();
}

void TformNumberPadPay::btnPayHalfClick()
{
    SetAmount(entry.payHalfAmount());
    if (entry.FShowPanelType != kPanelPayButtonsStay)
        btnOkClick();
}

void TformNumberPadPay::FormKeyUp(QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        AddDigit(QString(QChar(u'0' + (key - Qt::Key_0))));
        return;
    }
    switch (key) {
    case Qt::Key_Backspace:
        btnBackspaceClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!TimerScan->isActive())
            btnOkClick();
        break;
    case Qt::Key_Escape:
        btnCancelClick();
        break;
    case Qt::Key_Delete:
        btnClearClick();
        break;
    default:
        break;
    }
}

bool TformNumberPadPay::FormCloseQuery()
{
    if (!FOKPressed)
        return true;
    const bool barTab = entry.FRestrictPayAmount && entry.FPreAuthType == kPreAuthBarTab;
    const Money defaultTab
        = barTab ? DataModuleMain->GetAppOptionCurrency(QStringLiteral("Default Tab Amount")) : Money();
    const AmountEntry::CloseCheck check = entry.closeCheck(defaultTab);
    using Kind = AmountEntry::CloseCheck::Kind;
    switch (check.kind) {
    case Kind::Close:
        return true;
    case Kind::Refuse: {
        QPointer<TformNumberPadPay> self(this);
        ShowBigMessage(this, check.message, 0);
        if (self)
            SetAmount(check.corrected);
        // OK stays pressed: the next OK closes with the corrected amount.
        return false;
    }
    case Kind::AskTabPermission: {
        FAllowEditPreAuth = DataModuleMain->CanUserDoOperation(kEditBarTab);
        if (FAllowEditPreAuth)
            return true;
        QString managerId;
        QString managerNameId;
        return ShowManagerOverride(this, kEditBarTab, managerId, managerNameId);
    }
    }
    return true;
}

void TformNumberPadPay::done(int result)
{
    bool mayClose = false;
    QPointer<TformNumberPadPay> self(this);
    runShowingErrors([&] { mayClose = FormCloseQuery(); });
    if (self && mayClose)
        QDialog::done(result);
}

bool TformNumberPadPay::eventFilter(QObject* watched, QEvent* event)
{
    QPointer<TformNumberPadPay> self(this);
    if (event->type() == QEvent::KeyRelease && isVisible()) {
        // A key the focused control ignores travels on to its parents; it is
        // seen once, where it was first delivered.
        QWidget* target = focusWidget() ? focusWidget() : this;
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == target && !key->isAutoRepeat())
            runShowingErrors([&] { FormKeyUp(key); });
    }
    if (!self)
        return true;
    return QDialog::eventFilter(watched, event);
}

bool ShowPayPad(QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption, int nPanelType,
    QString& sTender, const QString& sCustomerCode, int nTicketNumber, Money dGrandTotal, Money dTaxAmount,
    Money dGratuity, int& nTillItem, int nPreAuthType, Money dOnAccountAmount)
{
    if (nPanelType == kPanelTender && dAmount == Money() && nPreAuthType != kPreAuthBarTab) {
        ShowBigMessage(AOwner, kZeroBalance, 2);
        return false;
    }

    ModalDialog<TformNumberPadPay> form(AOwner);
    AmountEntry& entry = form->entry;
    entry.FShowPanelType = nPanelType;
    entry.FPreAuthType = nPreAuthType;
    entry.FOnAccountAllowed = dOnAccountAmount;
    form->FCustomerCode = sCustomerCode.isEmpty() ? QString::number(nTicketNumber) : sCustomerCode;
    form->FTicketNumber = nTicketNumber;
    form->FGrandTotal = dGrandTotal;
    form->FTaxAmount = dTaxAmount;
    form->FGratuity = dGratuity;
    form->FTillItem = nTillItem;
    form->FEMVTip = WorkstationSettings.EMVTip && DataModuleMain->UseCardServer();
    form->FPromptForAmountOK = DataModuleMain->GetAppOptionBoolean(QStringLiteral("Prompt for Amount OK"), true);

    form->FOnlineOrder = isOnlineOrder(nTicketNumber);
    if (nPreAuthType == kPreAuthRefund) {
        entry.FRefundMode = true;
        entry.FAmountType = 0;
        if (form->FOnlineOrder)
            entry.FFullAmount = dAmount;
    } else if (nPreAuthType < 2) {
        entry.FAmountType = nPreAuthType;
    }

    form->SetAmount(sCaption == kEnterCashTipsCaption ? dAmount : Money());

    if (nPanelType == kPanelCashTips || nPanelType == kPanelChargeLimits || nPanelType == kPanelGrandTotal)
        form->showKeypadOnly();
    if (nPanelType == kPanelChargeLimits) {
        form->SetAmount(dAmount);
        entry.FRestrictPayAmount = true;
    } else if (nPanelType == kPanelGrandTotal) {
        dAmount = dGrandTotal;
    }

    if (!sCaption.isEmpty())
        form->setWindowTitle(sCaption);
    entry.FDoingDrop = isDropCaption(sCaption);

    PayButtonsRequest request;
    request.amount = dAmount;
    request.panelType = nPanelType;
    request.preAuthType = nPreAuthType;
    request.drop = entry.FDoingDrop;
    request.refund = entry.FRefundMode;
    request.onlineOrder = form->FOnlineOrder;
    if (entry.FDoingDrop) {
        entry.FOpeningDriverBankCash = DataModuleMain->GetAppOptionCurrency(QStringLiteral("Bank Open Amount"));
        request.openingBank = entry.FOpeningDriverBankCash;
    }
    const PayButtons buttons = payButtonsFor(request);
    form->btnPayFull->setText(buttons.fullCaption);
    form->btnPayHalf->setText(buttons.halfCaption);
    form->btnPayFull->setVisible(buttons.fullVisible);
    form->btnPayHalf->setVisible(buttons.halfVisible);

    entry.FFullAmount = dAmount;
    entry.FTotalTicket = dTicketTotal;
    if (nPreAuthType == kPreAuthAmountTooLow)
        form->startBlinking(QStringLiteral("Amount Too Low"));

    if (const QScreen* screen = form->ownerScreen()) {
        const QRect area = screen->geometry();
        form->move(area.right() + 1 - form->width() - kScreenMargin, area.top() + kScreenMargin);
    }
    if (!form.exec())
        return false;

    dAmount = form->Value();
    const bool result = form->FOKPressed;
    if (result && (nPanelType == kPanelTender || nPanelType == kPanelTenderAfterOk)) {
        const QListWidgetItem* chosen = form->lstTenders->currentItem();
        sTender = chosen && chosen->isSelected() ? chosen->text() : QStringLiteral("Cash");
    }
    nTillItem = form->FTillItem;
    return result;
}

bool ShowAmountPad(QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption, int nPanelType,
    QString& sTender, int nPreAuthType, Money dOnAccountAmount)
{
    int tillItem = 0;
    return ShowPayPad(AOwner, dAmount, dTicketTotal, sCaption, nPanelType, sTender, QString(), 0, Money(), Money(),
        Money(), tillItem, nPreAuthType, dOnAccountAmount);
}
