#include "timeclock/Numberpad.h"
#include "timeclock/KeypadKeys.h"

#include "cards/ECardReader.h"
#include "data/BigMessage.h"
#include "data/dmCVNMain.h"
#include "db/Sleeper.h"
#include "os/FingerprintCapture.h"
#include "timeclock/StaffFingerprints.h"
#include "widgets/Beeper.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/WidgetFactory.h"
#include "widgets/dcTouchButton.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace
{

constexpr int kClientWidth = 378;
// Client heights: with the Employee Card button, and without it (the card
// field then lies below the visible area).
constexpr int kHeightWithCard = 375;
constexpr int kHeightWithoutCard = 316;
constexpr int kScanMs = 500;
constexpr std::chrono::milliseconds kKeyPause { 100 };

const QString kCheckNumberCaption = QStringLiteral("Enter Check Number");
const QString kGuestsCaption = QStringLiteral("Enter Number of Guests");
const QString kNoStaff = QStringLiteral("Staff members need to be setup first using the Backroom Console program");

// The coloured keys' faces.
constexpr quint32 kRedKeyColor = 0x6060CC;
constexpr quint32 kOkKeyColor = 0xFAC163;
constexpr quint32 kCancelKeyColor = 0x0000C4;
constexpr quint32 kPoorSampleBgr = 0x0000FF;

void setKeyColors(TdcTouchButton* key, quint32 faceBgr, const QColor& text)
{
    key->setFaceColor(colorFromBgr(faceBgr));
    setTextColor(key, QPalette::ButtonText, text);
}

} // namespace

TformNumberPad::TformNumberPad(QWidget* owner, const Database& db)
    : TouchDialog(owner), m_db(db), m_capture(std::make_unique<FingerprintCapture>([db] {
          return StaffFingerprints(db, FingerprintOrder::ByLastLogin).templates();
      }))
{
    setObjectName(QStringLiteral("formNumberPad"));
    setWindowTitle(QStringLiteral("Enter Number"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(0x464646));
    setPalette(pal);
    setAutoFillBackground(true);

    shpDisplay = new QFrame(this);
    shpDisplay->setObjectName(QStringLiteral("shpDisplay"));
    shpDisplay->setGeometry(12, 1, 353, 59);
    shpDisplay->setStyleSheet(QStringLiteral("background-color: #808080; border-radius: 6px;"));

    labDisplay = makeLabel(this, QStringLiteral("labDisplay"), QRect(19, 15, 337, 44), arialFont(27), Qt::white,
        Qt::AlignHCenter | Qt::AlignTop);

    const int columns[] = { 43, 99, 155 };
    const int rows[] = { 69, 125, 181 };
    for (int digit = 1; digit <= 9; ++digit) {
        const QString caption = QString::number(digit);
        btnNumbers << makeTouchKey(this, QStringLiteral("btnKey") + caption, caption,
            QRect(columns[(digit - 1) % 3], rows[(digit - 1) / 3], 50, 50), tbsCurveOut, arialFont(27, QFont::Bold));
    }
    btnClear = makeTouchKey(this, QStringLiteral("btnClear"), QStringLiteral("C"), QRect(43, 237, 50, 50), tbsCurveIn,
        arialFont(27, QFont::Bold));
    setKeyColors(btnClear, kRedKeyColor, Qt::white);
    btnNumbers << makeTouchKey(this, QStringLiteral("btnKey0"), QStringLiteral("0"), QRect(99, 237, 50, 50),
        tbsCurveOut, arialFont(27, QFont::Bold));
    btnNumbers << makeTouchKey(this, QStringLiteral("btnKey00"), QStringLiteral("00"), QRect(155, 237, 50, 50),
        tbsCurveOut, arialFont(24, QFont::Bold));
    btnBackspace = makeTouchKey(this, QStringLiteral("btnBackspace"), QStringLiteral("Backspace"),
        QRect(217, 69, 125, 50), tbsCurveIn, arialFont(19, QFont::Bold));
    setKeyColors(btnBackspace, kRedKeyColor, Qt::white);
    btnOk = makeTouchKey(this, QStringLiteral("btnOk"), QStringLiteral("OK"), QRect(217, 125, 125, 107), tbsCurveOut,
        arialFont(27, QFont::Bold));
    btnOk->setFaceColor(colorFromBgr(kOkKeyColor));
    btnCancel = makeTouchKey(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"), QRect(217, 237, 125, 50),
        tbsFlat, arialFont(19, QFont::Bold));
    setKeyColors(btnCancel, kCancelKeyColor, Qt::white);
    // Hidden in the PIN modes, where nothing but a good PIN closes the keypad.
    setCancelButton(btnCancel);

    labFingerprintMessage = makeLabel(this, QStringLiteral("labFingerprintMessage"), QRect(216, 239, 131, 56),
        arialFont(16), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    labFingerprintMessage->setWordWrap(true);
    labFingerprintMessage->hide();
    Image1 = makeTextLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();

    edCardNumber = new QLineEdit(this);
    edCardNumber->setObjectName(QStringLiteral("edCardNumber"));
    edCardNumber->setGeometry(45, 325, 291, 29);
    edCardNumber->setFrame(false);
    edCardNumber->setFocusPolicy(Qt::ClickFocus);

    // Created after the card field so that it lies above it.
    btnEmployeeCard = makeTouchKey(this, QStringLiteral("btnEmployeeCard"), QStringLiteral("Employee Card"),
        QRect(43, 309, 298, 50), tbsCurveOut, arialFont(19, QFont::Bold));
    btnEmployeeCard->setFaceColor(colorFromBgr(kOkKeyColor));
    btnEmployeeCard->hide();

    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->hide();

    TimerScan = new QTimer(this);
    TimerScan->setObjectName(QStringLiteral("TimerScan"));
    TimerScan->setInterval(kScanMs);

    for (TdcTouchButton* key : std::as_const(btnNumbers))
        key->setOnAllClick(guard(this, &TformNumberPad::btnNumberClick));
    btnClear->setOnAllClick(guard(this, &TformNumberPad::btnClearClick));
    btnBackspace->setOnAllClick(guard(this, &TformNumberPad::btnBackspaceClick));
    btnOk->setOnAllClick(guard(this, &TformNumberPad::btnOkClick));
    btnCancel->setOnAllClick(guard(this, &TformNumberPad::btnCancelClick));
    btnEmployeeCard->setOnAllClick(guard(this, &TformNumberPad::btnEmployeeCardClick));
    connect(m_capture.get(), &FingerprintCapture::OnComplete, this, guard(this, &TformNumberPad::DPFPCapture1Complete));
    connect(m_capture.get(), &FingerprintCapture::OnReaderConnect, this,
        guard(this, &TformNumberPad::DPFPCapture1ReaderConnect));
    connect(m_capture.get(), &FingerprintCapture::OnReaderDisconnect, this,
        guard(this, &TformNumberPad::DPFPCapture1ReaderDisconnect));
    connect(TimerScan, &QTimer::timeout, this, guard(this, &TformNumberPad::TimerScanTimer));
    connect(edCardNumber, &QLineEdit::textChanged, this, guard(this, &TformNumberPad::edCardNumberChange));
    connect(edPassword, &QLineEdit::textChanged, this, guard(this, &TformNumberPad::edPasswordChange));

    setFixedSize(kClientWidth, kHeightWithoutCard);
    // The keypad sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

TformNumberPad::~TformNumberPad()
{
    qApp->removeEventFilter(this);
}

void TformNumberPad::setMode(int nPINMode)
{
    entry = NumberpadModel(nPINMode, entry.guestMode());
    if (nPINMode > 0)
        ScanPINMode = nPINMode;
    btnCancel->hide();
}

void TformNumberPad::SetValue(const QString& value)
{
    entry.SetValue(value);
    labDisplay->setText(entry.displayText());
}

void TformNumberPad::AddKey(const QString& text)
{
    // Every key holds the keypad a moment, refused ones too, so a burst of
    // taps or typed digits is taken at the keypad's pace.
    appSleeper().sleep(kKeyPause);
    if (!entry.AddKey(text)) {
        appBeeper().beep();
        return;
    }
    labDisplay->setText(entry.displayText());
}

void TformNumberPad::btnNumberClick(TdcTouchButton* Sender)
{
    AddKey(Sender->Caption());
}

void TformNumberPad::btnClearClick()
{
    SetValue(QString());
}

void TformNumberPad::btnBackspaceClick()
{
    entry.backspace();
    labDisplay->setText(entry.displayText());
}

void TformNumberPad::btnOkClick()
{
    FOKPressed = true;
    close();
}

void TformNumberPad::btnCancelClick()
{
    FOKPressed = false;
    close();
}

bool TformNumberPad::FormCloseQuery()
{
    if (FOKPressed && entry.pinMode() > kNumberEntryMode)
        return !entry.Value().isEmpty() && CheckPIN();
    // In a PIN mode Cancel is hidden, so nothing but a good PIN closes the keypad.
    return !btnCancel->isHidden();
}

bool TformNumberPad::CheckPIN()
{
    const bool byFingerprint = entry.isFingerprintValue();
    bool accepted;
    if (entry.pinMode() == kUserLoginMode)
        accepted = byFingerprint ? DataModuleMain->loginUserByFingerprint(FUserCode)
                                 : DataModuleMain->LoginUser(FUserCode, entry.Value(), true, false);
    else
        accepted = byFingerprint ? DataModuleMain->managerOverrideByFingerprint(FUserCode)
                                 : DataModuleMain->ManagerOverride(FUserCode, entry.Value(), true);
    if (accepted)
        return true;
    QPointer<TformNumberPad> self(this);
    ShowBigMessage(this, QStringLiteral("Access Denied"), 0);
    // The keypad goes with its owner when that closes meanwhile.
    if (!self)
        return false;
    SetValue(QString());
    edCardNumber->clear();
    if (!FFingerprintRunning)
        StartFingerprintCapture();
    // FOKPressed stays set: the next close request checks again.
    return false;
}

void TformNumberPad::ClearLogin()
{
    DataModuleMain->ClearUserLogin();
    FUserCode.clear();
}

void TformNumberPad::StartFingerprintCapture()
{
    FFingerprintRunning = false;
    if (m_capture && m_capture->StartCapture())
        FFingerprintRunning = true;
}

void TformNumberPad::DPFPCapture1Complete(const QString&, const std::shared_ptr<const FingerprintSample>& pSample)
{
    if (!FFingerprintRunning)
        return;
    Image1->setPixmap(QPixmap::fromImage(fingerprintImage(pSample->picture())));
    if (pSample->isPoor()) {
        setTextColor(labFingerprintMessage, QPalette::WindowText, colorFromBgr(kPoorSampleBgr));
        labFingerprintMessage->setText(QStringLiteral("Quality of the fingerprint sample was poor. Try again."));
        return;
    }
    const StaffFingerprints staff(m_db, FingerprintOrder::ByLastLogin);
    if (const std::optional<EnrolledStaff> found = staff.match(*m_capture, *pSample)) {
        FUserCode = found->code;
        entry.setFingerprintValue();
        labDisplay->setText(entry.displayText());
        FOKPressed = true;
        // Recorded whatever the check below makes of the staff member.
        staff.recordLastLogin(found->code, ServerNow());
        close();
        return;
    }
    appBeeper().beep();
    labFingerprintMessage->setText(QStringLiteral("Fingerprint not valid!"));
    DataModuleMain->WriteAuditRecord(autAccess, QString(), QString(),
        QStringLiteral("Fingerprint login attempt failed."), DataModuleMain->UserID(), QString(), Money());
    StartFingerprintCapture();
}

void TformNumberPad::DPFPCapture1ReaderConnect(const QString&)
{
    labFingerprintMessage->setText(QStringLiteral("Fingerprint scanning is active"));
}

void TformNumberPad::DPFPCapture1ReaderDisconnect(const QString&)
{
    labFingerprintMessage->setText(QStringLiteral("Fingerprint scanning is not active!"));
}

void TformNumberPad::FormKeyPress(const QString& text)
{
    for (const QChar c : text) {
        if (entry.pinMode() > kNumberEntryMode) {
            // A keyboard-style card reader types the stripe: ";" opens it.
            if (c == u';')
                TimerScan->start();
            else if (TimerScan->isActive() && c != u'?')
                EmployeeCardNumber += c;
        }
        if (c >= u'0' && c <= u'9' && !TimerScan->isActive())
            AddKey(QString(c));
    }
}

void TformNumberPad::FormKeyUp(QKeyEvent* event)
{
    pressKeypadKey(*this, event->key(), *TimerScan);
}

void TformNumberPad::TimerScanTimer()
{
    TimerScan->stop();
}

void TformNumberPad::edPasswordChange()
{
    EmployeeCardNumber = edPassword->text();
    TimerScan->start();
}

void TformNumberPad::edCardNumberChange()
{
    boScanned = false;
    ParseCardNumberInput();
    if (boScanned && !entry.Value().isEmpty())
        btnOkClick();
}

void TformNumberPad::edCardNumberExit()
{
    ParseCardNumberInput();
}

void TformNumberPad::ParseCardNumberInput()
{
    boScanned = false;
    const std::optional<CardNumberInput> input = parseCardNumberText(edCardNumber->text());
    if (!input)
        return;
    boScanned = input->scanned;
    SetValue(input->value);
}

void TformNumberPad::FormShow()
{
    // A keyboard-style card reader types into whatever has the focus.
    if (!UseEmployeeCardReader)
        edCardNumber->setFocus(Qt::OtherFocusReason);
}

void TformNumberPad::btnEmployeeCardClick()
{
    if (ReadEmployeeCard(true)) {
        FOKPressed = true;
        SetValue(ScannedValue);
        edPassword->setText(EmployeeCardNumber);
        close();
        return;
    }
    SetValue(QString());
    setEnabled(false);
    QPointer<TformNumberPad> self(this);
    ShowBigMessage(this, CardReaderMessage, 0);
    if (!self)
        return;
    setEnabled(true);
    btnOk->setFocus(Qt::OtherFocusReason);
}

void TformNumberPad::done(int result)
{
    bool mayClose = false;
    runShowingErrors([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        QDialog::done(result);
}

bool TformNumberPad::eventFilter(QObject* watched, QEvent* event)
{
    // A key may end in a message during which the keypad is freed.
    QPointer<TformNumberPad> self(this);
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusOut && watched == edCardNumber) {
        runShowingErrors([this] { edCardNumberExit(); });
    } else if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isVisible()) {
        // A key the focused control ignores travels on to its parents; it is
        // previewed once, where it was first delivered.
        QWidget* target = focusWidget() ? focusWidget() : this;
        if (watched == target) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (type == QEvent::KeyPress)
                runShowingErrors([&] { FormKeyPress(key->text()); });
            else if (!key->isAutoRepeat())
                runShowingErrors([&] { FormKeyUp(key); });
        }
    }
    if (!self)
        return true;
    return QDialog::eventFilter(watched, event);
}

void TformNumberPad::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    runShowingErrors([this] { FormShow(); });
}

bool ShowNumberPad(
    const Database& db, QWidget* AOwner, int& nValue, const QString& sCaption, int nPINMode, bool boEmployeeCard)
{
    ModalDialog<TformNumberPad> form(AOwner, db);

    if (!sCaption.isEmpty())
        form->setWindowTitle(sCaption);
    form->SetValue(nValue != 0 && nPINMode <= kNumberEntryMode ? QString::number(nValue) : QString());
    if (nPINMode > kNumberEntryMode) {
        if (DataModuleMain->NoUsersYet()) {
            ShowBigMessage(nullptr, kNoStaff, 0);
            return false;
        }
        form->setMode(nPINMode);
        if (nPINMode == kUserLoginMode)
            form->ClearLogin();
        else
            form->labDisplay->setText(QStringLiteral("Manager PIN"));
        form->StartFingerprintCapture();
        form->labFingerprintMessage->setVisible(form->FFingerprintRunning);
    }

    LoadCardReaderSettings();
    const bool withCard = UseEmployeeCardReader && boEmployeeCard;
    form->btnEmployeeCard->setVisible(withCard);
    form->setFixedSize(kClientWidth, withCard ? kHeightWithCard : kHeightWithoutCard);

    if (sCaption != kCheckNumberCaption) {
        form->centerOnOwnerScreen();
    } else if (const QScreen* screen = form->ownerScreen()) {
        // The check number is asked for in the top right corner.
        const QRect area = screen->geometry();
        form->move(area.right() + 1 - form->width() - 50, area.top() + 50);
    }
    if (sCaption == kGuestsCaption)
        form->entry.setGuestMode(true);

    if (!form.exec())
        return false;
    const bool result = form->FOKPressed;
    if (result)
        nValue = form->entry.numberValue();
    return result;
}
