#include "timeclock/NumberpadPay.h"
#include "timeclock/KeypadKeys.h"

#include "cards/CardServices.h"
#include "data/BigMessage.h"
#include "data/CVNOrderCommon.h"
#include "data/dcApplicationService.h"
#include "data/dmCVNMain.h"
#include "format/NumberFormat.h"
#include "timeclock/ManagerOverride.h"
#include "widgets/AppMessage.h"
#include "widgets/Beeper.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/WidgetFactory.h"
#include "widgets/dcTouchButton.h"

#include <QApplication>
#include <QCheckBox>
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
// A keyboard-style reader types a whole swipe well within this pause.
constexpr int kScanMs = 500;

constexpr quint32 kFormColor = 0xA0A0A0;
constexpr quint32 kPanelColor = 0x414141;
constexpr quint32 kRedKeyColor = 0x4343C2;
constexpr quint32 kGreenButtonColor = 0x9AC221;
constexpr quint32 kDefaultAmountColor = 0xFEDEA9;
constexpr quint32 kBlinkColor = 0x0000FF;
constexpr quint32 kMoneyGreen = 0xC0DCC0;

const QString kMoneyPattern = QStringLiteral("$#,##0.00");
const QString kReadError = QStringLiteral("There was an error reading that credit card.");
const QString kReadErrorLong = QStringLiteral(
    "There was an error reading that credit card.\n\nYou can manually enter the card information by pressing the "
    "\"Enter Card Number\" button.");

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

SmoothButton* makeMoneyButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    SmoothButton* button = makeSmoothButton(parent, name, caption, geometry, arialFont(15, QFont::Bold));
    button->setFaceColor(colorFromBgr(kMoneyGreen));
    return button;
}

bool isOnlineOrder(const Database& db, int ticketNumber)
{
    DbQuery order(db, kOnlineOrder);
    order.bind(ticketNumber).exec();
    return order.next() && !order.text(0).isEmpty();
}

} // namespace

TformNumberPadPay::TformNumberPadPay(QWidget* owner, const Database& db) : TouchDialog(owner), m_db(db)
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

    btn50 = makeMoneyButton(panelQuickCash, QStringLiteral("btn50"), QStringLiteral("$50"), QRect(10, 11, 148, 55));
    btn20 = makeMoneyButton(panelQuickCash, QStringLiteral("btn20"), QStringLiteral("$20"), QRect(10, 77, 148, 55));
    btn10 = makeMoneyButton(panelQuickCash, QStringLiteral("btn10"), QStringLiteral("$10"), QRect(10, 143, 148, 55));
    btn5 = makeMoneyButton(panelQuickCash, QStringLiteral("btn5"), QStringLiteral("$5"), QRect(10, 209, 148, 55));
    btnNextAmountAll = makeMoneyButton(
        panelQuickCash, QStringLiteral("btnNextAmountAll"), QStringLiteral("$?"), QRect(11, 275, 148, 55));
    btnNextAmountAll->hide();
    btnTip25 = makeMoneyButton(panelTips, QStringLiteral("btnTip25"), QStringLiteral("25%"), QRect(9, 6, 148, 49));
    btnTip20 = makeMoneyButton(panelTips, QStringLiteral("btnTip20"), QStringLiteral("20%"), QRect(9, 62, 148, 49));
    btnTip18 = makeMoneyButton(panelTips, QStringLiteral("btnTip18"), QStringLiteral("18%"), QRect(9, 118, 148, 49));
    btnTip15 = makeMoneyButton(panelTips, QStringLiteral("btnTip15"), QStringLiteral("15%"), QRect(9, 174, 148, 49));
    btnTip10 = makeMoneyButton(panelTips, QStringLiteral("btnTip10"), QStringLiteral("10%"), QRect(9, 230, 148, 49));

    labInstructions = makeLabel(panelCard, QStringLiteral("labInstructions"), QRect(27, 11, 178, 172), arialFont(16),
        Qt::white, Qt::AlignLeft | Qt::AlignTop);
    labInstructions->setWordWrap(true);
    labStep
        = makeLabel(panelCard, QStringLiteral("labStep"), QRect(6, 11, 18, 24), arialFont(16, QFont::Bold), Qt::white);
    labStep->setText(QStringLiteral("1"));
    labTestMode = makeLabel(
        panelCard, QStringLiteral("labTestMode"), QRect(27, 186, 178, 20), arialFont(12, QFont::Bold), Qt::red);
    labTestMode->setText(QStringLiteral("TEST MODE"));
    labCardProcessor
        = makeLabel(panelCard, QStringLiteral("labCardProcessor"), QRect(27, 208, 178, 20), arialFont(10), Qt::white);
    labCardProcessor->setText(QStringLiteral("Card Processor:"));
    ckForceDuplicate = new QCheckBox(QStringLiteral("Force Duplicate"), panelCard);
    ckForceDuplicate->setObjectName(QStringLiteral("ckForceDuplicate"));
    ckForceDuplicate->setGeometry(27, 230, 178, 20);
    ckVoiceAuthorization = new QCheckBox(QStringLiteral("Voice Authorization"), panelCard);
    ckVoiceAuthorization->setObjectName(QStringLiteral("ckVoiceAuthorization"));
    ckVoiceAuthorization->setGeometry(27, 252, 178, 20);
    panelCardProcessing = new QFrame(panelCard);
    panelCardProcessing->setObjectName(QStringLiteral("panelCardProcessing"));
    panelCardProcessing->setGeometry(27, 140, 178, 40);
    btnManualCard = makeMoneyButton(
        panelCard, QStringLiteral("btnManualCard"), QStringLiteral("Manual Card"), QRect(27, 275, 178, 55));
    for (QWidget* hidden : std::initializer_list<QWidget*> { labStep, labTestMode, labCardProcessor, ckForceDuplicate,
             ckVoiceAuthorization, panelCardProcessing, btnManualCard })
        hidden->hide();

    // Over the keypad, outside the panels' row.
    panelProcessing = new QLabel(this);
    panelProcessing->setObjectName(QStringLiteral("panelProcessing"));
    panelProcessing->setGeometry(316, 50, 245, 186);
    panelProcessing->setAlignment(Qt::AlignCenter);
    panelProcessing->setAutoFillBackground(true);
    panelProcessing->setFont(arialFont(16, QFont::Bold));
    // The one label read as markup, for its red line: it shows this text
    // alone, never one from outside.
    panelProcessing->setTextFormat(Qt::RichText);
    panelProcessing->setText(
        QStringLiteral("Now Processing Credit Card<br><br><span style=\"color:#ff0000\">Please Wait...</span>"));
    panelProcessing->hide();

    panelTest = makeTextLabel(panelKeypad);
    panelTest->setObjectName(QStringLiteral("panelTest"));
    panelTest->setGeometry(0, 65, 12, 165);
    panelTest->hide();

    shpDisplay = new QFrame(panelKeypad);
    shpDisplay->setObjectName(QStringLiteral("shpDisplay"));
    shpDisplay->setGeometry(15, 10, 280, 45);
    shpDisplay->setStyleSheet(QStringLiteral("background-color: #808080; border-radius: 6px;"));
    labDisplay = makeLabel(panelKeypad, QStringLiteral("labDisplay"), QRect(20, 14, 270, 37),
        arialFont(32, QFont::Bold), Qt::white, Qt::AlignCenter);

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
    TimerScan->setInterval(kScanMs);
    TimerScan->setSingleShot(true);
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
    connect(TimerScan, &QTimer::timeout, this, guard(this, &TformNumberPadPay::TimerScanTimer));
    const std::pair<SmoothButton*, void (TformNumberPadPay::*)()> sideButtons[] = {
        { btn50, &TformNumberPadPay::btn50Click },
        { btn20, &TformNumberPadPay::btn20Click },
        { btn10, &TformNumberPadPay::btn10Click },
        { btn5, &TformNumberPadPay::btn5Click },
        { btnNextAmountAll, &TformNumberPadPay::btnNextAmountAllClick },
        { btnTip25, &TformNumberPadPay::btnTip25Click },
        { btnTip20, &TformNumberPadPay::btnTip20Click },
        { btnTip18, &TformNumberPadPay::btnTip18Click },
        { btnTip15, &TformNumberPadPay::btnTip15Click },
        { btnTip10, &TformNumberPadPay::btnTip10Click },
        { btnManualCard, &TformNumberPadPay::btnManualCardClick },
    };
    for (const auto& [sideButton, handler] : sideButtons)
        connect(sideButton, &QAbstractButton::clicked, this, guard(this, handler));
    connect(ckVoiceAuthorization, &QAbstractButton::clicked, this,
        guard(this, &TformNumberPadPay::ckVoiceAuthorizationClick));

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
    DbQuery(m_db, kTillItems).exec();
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
    if (FUsingCardServer)
        UpdateInstructions();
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
    if (entry.FDoingGiftCard && WorkstationSettings.CreditCardDevice == u"None")
        ProcessGiftCard();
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
    // The keys of a swipe are no entry.
    if (FScanningNow)
        return;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        AddDigit(QString(QChar(u'0' + (key - Qt::Key_0))));
        return;
    }
    pressKeypadKey(*this, key, *TimerScan);
}

bool TformNumberPadPay::FormCloseQuery()
{
    if (!FOKPressed)
        return true;
    const bool barTab = entry.FRestrictPayAmount && entry.FPreAuthType == kPreAuthBarTab;
    const Money defaultTab
        = barTab ? DataModuleMain->GetAppOptionCurrency(QStringLiteral("Default Tab Amount")) : Money();
    const NumberpadPayModel::CloseCheck check = entry.closeCheck(defaultTab);
    using Kind = NumberpadPayModel::CloseCheck::Kind;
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
        if (!FAllowEditPreAuth) {
            QString managerId;
            QString managerNameId;
            if (!ShowManagerOverride(m_db, this, kEditBarTab, managerId, managerNameId))
                return false;
        }
        break;
    }
    }
    if (!FUsingCardServer)
        return true;
    setEnabled(false);
    const bool checked = cardCheckBeforeClose();
    setEnabled(true);
    return checked;
}

void TformNumberPadPay::done(int result)
{
    bool mayClose = false;
    QPointer<TformNumberPadPay> self(this);
    runShowingErrors([&] { mayClose = FormCloseQuery(); });
    if (!self || !mayClose)
        return;
    // No track outlives the keypad; the card fields only after OK.
    clearCardTracks();
    if (!FOKPressed) {
        FCardNumber.clear();
        FCardName.clear();
        FCardExpiration.clear();
    }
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
    } else if (event->type() == QEvent::KeyPress && isVisible()) {
        QWidget* target = focusWidget() ? focusWidget() : this;
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == target && !key->isAutoRepeat() && !key->text().isEmpty())
            runShowingErrors([&] { FormKeyPress(key->text()); });
    } else if (watched == panelTest && event->type() == QEvent::MouseButtonRelease) {
        runShowingErrors([&] { panelTestClick(); });
    }
    if (!self)
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TformNumberPadPay::event(QEvent* event)
{
    switch (int(event->type())) {
    case kSwipeCompleteMessage:
        runShowingErrors([this] { ParseCardTracks(); });
        return true;
    case kCardCheckMessage:
        runShowingErrors([this] { cardCheckBeforeClose(); });
        return true;
    case kConnectionOpenedMessage:
        connectionOpened();
        return true;
    default:
        return TouchDialog::event(event);
    }
}

void TformNumberPadPay::addQuickCash(int units)
{
    SetAmount(Value() + Money::fromCents(100 * std::int64_t(units)));
}

void TformNumberPadPay::btn50Click()
{
    addQuickCash(50);
}

void TformNumberPadPay::btn20Click()
{
    addQuickCash(20);
}

void TformNumberPadPay::btn10Click()
{
    addQuickCash(10);
}

void TformNumberPadPay::btn5Click()
{
    addQuickCash(5);
}

void TformNumberPadPay::addTip(int percent)
{
    SetAmount(tipAmount(entry.FTotalTicket, percent));
}

void TformNumberPadPay::btnTip25Click()
{
    addTip(25);
}

void TformNumberPadPay::btnTip20Click()
{
    addTip(20);
}

void TformNumberPadPay::btnTip18Click()
{
    addTip(18);
}

void TformNumberPadPay::btnTip15Click()
{
    addTip(15);
}

void TformNumberPadPay::btnTip10Click()
{
    addTip(10);
}

void TformNumberPadPay::SetQuickCashCaptions()
{
    const std::pair<SmoothButton*, int> buttons[] = { { btn50, 50 }, { btn20, 20 }, { btn10, 10 }, { btn5, 5 } };
    for (const auto& [quickCash, units] : buttons)
        quickCash->setText(formatCurrency(Money::fromCents(100 * units)));
}

void TformNumberPadPay::prepareNextAmount(Money amount)
{
    FNextAmount = nextWholeAmount(amount);
    btnNextAmountAll->setText(formatCurrency(FNextAmount));
    btnNextAmountAll->show();
}

void TformNumberPadPay::btnNextAmountAllClick()
{
    SetAmount(FNextAmount);
    FOKPressed = true;
    close();
}

void TformNumberPadPay::UpdateInstructions(const QString& extraText)
{
    QString text;
    if (!FPromptForNumber && (FIsMercury || FIsRemitra)) {
        text = entry.FDoingGiftCard ? QStringLiteral("Press \"Manual Card\" to enter gift card number OR ")
                                    : QStringLiteral("Press \"Manual Card\" to enter credit card information OR ");
    }
    btnPayFull->setEnabled(true);
    btnPayHalf->setEnabled(true);
    if (Value() != Money()) {
        btnOk->setEnabled(true);
        if (entry.FRefundMode)
            text = QStringLiteral("After entering the refund amount, press OK");
        else if (entry.FPreAuthType == kPreAuthBarTab)
            text = QStringLiteral("After entering preauth amount, press OK");
        else
            text += QStringLiteral("Press OK to process now or change payment amount");
    } else {
        btnOk->setEnabled(false);
        text = QStringLiteral("Enter payment amount or press the \"Pay full\" or \"Pay half\" buttons.");
    }
    if (!extraText.isEmpty())
        text += QStringLiteral("\n\n") + extraText;
    labInstructions->setText(text);
}

void TformNumberPadPay::FormKeyPress(const QString& text)
{
    for (const QChar c : text) {
        if (!FScanningNow) {
            if (c != u'%' && c != u';')
                continue;
            FScanningNow = true;
            FHaveTrack2 = c == u';';
            FCardTracks = c;
            TimerScan->start();
            continue;
        }
        FCardTracks += c;
        if (c == u';')
            FHaveTrack2 = true;
        if (c == u'?' && FHaveTrack2) {
            // The swipe is in: the keyboard is the keypad's again, but the
            // reader's own Enter right after it must not press OK.
            FScanningNow = false;
            FHaveTrack2 = false;
            TimerScan->start();
            postAppMessage(this, kSwipeCompleteMessage);
        } else {
            TimerScan->start();
        }
    }
}

void TformNumberPadPay::ParseCardTracks()
{
    FTrack2.clear();
    FCardNumber.clear();
    FCardName.clear();
    const QString tracks = FCardTracks;
    // The card side's instructions; the buttons follow them only in card-server
    // mode, where they belong to the card payment.
    const auto tell = [this](const QString& message) {
        if (FUsingCardServer)
            UpdateInstructions(message);
        else
            labInstructions->setText(message);
    };
    QString message;
    if (tracks.size() < 3) {
        FCardExpiration.clear();
        FCardSwiped = false;
        FCardPresent = true;
        appBeeper().beep();
        labStep->clear();
        message = kReadErrorLong;
    } else {
        const qsizetype percent = tracks.indexOf(u'%');
        if (percent >= 0) {
            const qsizetype end = tracks.indexOf(u'?', percent);
            const QString track1 = tracks.mid(percent + 1, end < 0 ? -1 : end - percent - 1);
            FCardName = track1.section(u'^', 1, 1);
        }
        const qsizetype semicolon = tracks.indexOf(u';');
        const qsizetype question = semicolon < 0 ? -1 : tracks.indexOf(u'?', semicolon);
        if (question < 0) {
            FCardName.clear();
            FCardTracks.clear();
            appBeeper().beep();
            tell(kReadError);
            return;
        }
        FTrack2 = tracks.mid(semicolon + 1, question - semicolon - 1);
        const qsizetype equals = FTrack2.indexOf(u'=');
        if (equals >= 0) {
            FCardNumber = FTrack2.left(equals);
            FCardExpiration = FTrack2.mid(equals + 3, 2) + FTrack2.mid(equals + 1, 2);
        } else {
            FCardNumber = FTrack2;
            FCardExpiration.clear();
        }
        FCardPresent = true;
        FCardSwiped = true;
    }
    FCardStreet.clear();
    FCardPostalCode.clear();
    FCardCVV.clear();
    FCardTracks.clear();
    if (!FRequireLastFour)
        tell(message);
    TimerScan->start();
}

void TformNumberPadPay::Button1Click()
{
    ParseCardTracks();
}

void TformNumberPadPay::panelTestClick()
{
    panelTest->clear();
}

void TformNumberPadPay::clearCardTracks()
{
    FScanningNow = false;
    FHaveTrack2 = false;
    FCardTracks.clear();
    FTrack2.clear();
}

void TformNumberPadPay::btnManualCardClick()
{
}

void TformNumberPadPay::ProcessGiftCard()
{
}

void TformNumberPadPay::TimerScanTimer()
{
    TimerScan->stop();
    // A pause inside a swipe: what came was no card.
    if (FScanningNow)
        clearCardTracks();
}

void TformNumberPadPay::ckVoiceAuthorizationClick()
{
}

bool TformNumberPadPay::cardCheckBeforeClose()
{
    return true;
}

void TformNumberPadPay::connectionOpened()
{
}

QString TformNumberPadPay::cardPaymentResultText()
{
    QString amountText = FReducedPaymentFlag
        ? QStringLiteral(" for reduced amount of ") + formatFloat(kMoneyPattern, Value())
        : QStringLiteral(".");
    if (entry.FDoingGiftCard) {
        FAllowRetrieveGiftCardBalance = DataModuleMain->CanUserDoOperation(kSeeGiftCardBalance);
        if (FAllowRetrieveGiftCardBalance)
            amountText
                += QStringLiteral("\n\nGift card balance is ") + formatFloat(kMoneyPattern, entry.FGiftCardBalance);
    }
    QString extraText;
    if (!FCVVResponse.isEmpty())
        extraText = QStringLiteral("\n\nCVV Response: \n") + FCVVResponse;
    if (DataModuleMain->GetAppOptionBoolean(QStringLiteral("Show AVS Response"), false) && !FAVSResponse.isEmpty())
        extraText += QStringLiteral("\n\nAVS Response: \n") + FAVSResponse;
    if (entry.FRefundMode || entry.FShowPanelType != kPanelTender)
        return QString();
    if (!DataModuleMain->GetAppOptionBoolean(QStringLiteral("Popup Purchase Approved"), false) && extraText.isEmpty())
        return QString();
    const QString head = entry.FPreAuthType == kPreAuthBarTab
        ? QStringLiteral("Tab started successfully")
        : FInternalTenderType + QStringLiteral(" purchase was approved");
    return head + amountText + extraText;
}

void TformNumberPadPay::showCardPaymentResult()
{
    hide();
    const QString text = cardPaymentResultText();
    if (!text.isEmpty())
        ShowBigMessage(parentWidget(), text, 2);
}

bool ShowPayPad(const Database& db, QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption,
    int nPanelType, QString& sTender, const QString& sCustomerCode, int nTicketNumber, Money dGrandTotal,
    Money dTaxAmount, Money dGratuity, int& nTillItem, int nPreAuthType, Money dOnAccountAmount)
{
    if (nPanelType == kPanelTender && dAmount == Money() && nPreAuthType != kPreAuthBarTab) {
        ShowBigMessage(AOwner, kZeroBalance, 2);
        return false;
    }

    ModalDialog<TformNumberPadPay> form(AOwner, db);
    NumberpadPayModel& entry = form->entry;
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

    form->FOnlineOrder = isOnlineOrder(db, nTicketNumber);
    if (nPreAuthType == kPreAuthRefund) {
        entry.FRefundMode = true;
        entry.FAmountType = 0;
        if (form->FOnlineOrder)
            entry.FFullAmount = dAmount;
    } else if (nPreAuthType < 2) {
        entry.FAmountType = nPreAuthType;
    }

    if (DataModuleMain->UseCardServer()) {
        TvtCardServices* cards = CardService();
        cards->setSoftwareVersion(QStringLiteral("RIRE v") + DataModuleMain->SoftwareVersion());
        cards->setCanDoTips(DataModuleMain->GetAppOptionBoolean(QStringLiteral("Allow Tips"), false));
        cards->setAskOKAmount(DataModuleMain->GetAppOptionBoolean(QStringLiteral("Prompt for Amount OK"), true));
    }
    form->SetQuickCashCaptions();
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
    if (!entry.FDoingDrop && !entry.FRefundMode && buttons.fullVisible)
        form->prepareNextAmount(dAmount);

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
    if (result && form->FUsingCardServer) {
        form->showCardPaymentResult();
    } else if (result && (nPanelType == kPanelTender || nPanelType == kPanelTenderAfterOk)) {
        const QListWidgetItem* chosen = form->lstTenders->currentItem();
        sTender = chosen && chosen->isSelected() ? chosen->text() : QStringLiteral("Cash");
    }
    nTillItem = form->FTillItem;
    return result;
}

bool ShowAmountPad(const Database& db, QWidget* AOwner, Money& dAmount, Money dTicketTotal, const QString& sCaption,
    int nPanelType, QString& sTender, int nPreAuthType, Money dOnAccountAmount)
{
    int tillItem = 0;
    return ShowPayPad(db, AOwner, dAmount, dTicketTotal, sCaption, nPanelType, sTender, QString(), 0, Money(), Money(),
        Money(), tillItem, nPreAuthType, dOnAccountAmount);
}
