// The main screen's widgets, placed as the screen was designed at 96 dots per inch.

#include "timeclock/mainTimeClock.h"
#include "timeclock/mainTimeClockColors.h"

#include "widgets/BgrColor.h"
#include "widgets/Fonts.h"
#include "widgets/RoundedPanel.h"
#include "widgets/SmoothButton.h"
#include "widgets/TimeClockApplication.h"
#include "timeclock/dcTouchButton.h"

#include <QLabel>
#include <QTimer>

namespace
{

constexpr quint32 FormColor = 0x737373;
constexpr quint32 PanelColor = 0x333333;
constexpr quint32 DisplayShapeColor = 0x808080;
constexpr quint32 RedKeyColor = 0x6060CC;
constexpr quint32 ExitColor = 0x0000C4;
constexpr quint32 White = 0xFFFFFF;

void setTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(role, color);
    widget->setPalette(pal);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, int pixelSize, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(arialFont(pixelSize, true));
    label->setAlignment(Qt::AlignCenter);
    setTextColor(label, QPalette::WindowText, color);
    return label;
}

TdcTouchButton* makeKey(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* key = new TdcTouchButton(parent);
    key->setObjectName(QLatin1String(name));
    key->SetCaption(caption);
    key->setGeometry(geometry);
    key->setFont(arialFont(21, true));
    key->SetBorderWidth(4);
    key->SetButtonStyle(tbsStandard);
    return key;
}

SmoothButton* makeButton(
    QWidget* parent, const char* name, const QString& caption, const QRect& geometry, int pixelSize, quint32 face)
{
    auto* button = new SmoothButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(arialFont(pixelSize, true));
    button->setFaceColor(colorFromBgr(face));
    button->setBevelColor(colorFromBgr(face).darker(140));
    button->setGlowPercent(60);
    button->setShowFocusRect(false);
    // The keyboard belongs to the PIN, so no button takes the focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

void TformTimeClockMain::BuildScreen()
{
    setObjectName(QStringLiteral("formTimeClockMain"));
    setWindowTitle(QStringLiteral("Employee Time Clock"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(FormColor));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(1024, 768);

    panelMain = new RoundedPanel(this);
    panelMain->setObjectName(QStringLiteral("panelMain"));
    panelMain->resize(534, 423);
    panelMain->setFillColor(colorFromBgr(PanelColor));
    panelMain->setCornerRadius(10);

    labTitle = makeLabel(this, "labTitle", QRect(), 29, Qt::white);
    labTitle->setText(QStringLiteral("Employee Time Clock"));
    labTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labTitle->adjustSize();

    labFingerprintMessage = makeLabel(this, "labFingerprintMessage", QRect(), 19, Qt::black);
    labFingerprintMessage->hide();

    shpDisplay = new RoundedPanel(panelMain);
    shpDisplay->setObjectName(QStringLiteral("shpDisplay"));
    shpDisplay->setGeometry(26, 23, 311, 53);
    shpDisplay->setFillColor(colorFromBgr(DisplayShapeColor));
    shpDisplay->setCornerRadius(8);

    labDisplay = makeLabel(panelMain, "labDisplay", QRect(33, 34, 292, 37), 27, Qt::white);
    labDisplay->setWordWrap(true);
    labDisplay->installEventFilter(this);
    labTime = makeLabel(panelMain, "labTime", QRect(348, 19, 168, 41), 35, Qt::white);
    labDate = makeLabel(panelMain, "labDate", QRect(351, 61, 162, 13), 11, Qt::white);

    btnBackspace = makeKey(panelMain, "btnBackspace", QStringLiteral("Backspace"), QRect(25, 85, 154, 48));
    btnBackspace->SetFaceColor(colorFromBgr(RedKeyColor));
    const int columns[] = { 26, 79, 132 };
    const int rows[] = { 139, 190, 242 };
    const char* names[] = { "btnOne", "dcTouchButton2", "dcTouchButton3", "dcTouchButton4", "dcTouchButton5",
        "dcTouchButton6", "dcTouchButton7", "dcTouchButton8", "dcTouchButton9" };
    TdcTouchButton** keys[] = { &btnOne, &dcTouchButton2, &dcTouchButton3, &dcTouchButton4, &dcTouchButton5,
        &dcTouchButton6, &dcTouchButton7, &dcTouchButton8, &dcTouchButton9 };
    for (int i = 0; i < 9; ++i)
        *keys[i] = makeKey(panelMain, names[i], QString::number(i + 1), QRect(columns[i % 3], rows[i / 3], 48, 48));
    dcTouchButton10 = makeKey(panelMain, "dcTouchButton10", QStringLiteral("0"), QRect(79, 294, 48, 48));
    btnClear = makeKey(panelMain, "btnClear", QStringLiteral("C"), QRect(26, 294, 48, 48));
    btnClear->SetFaceColor(colorFromBgr(RedKeyColor));

    sbIn = makeButton(panelMain, "sbIn", QStringLiteral("In"), QRect(190, 87, 154, 123), 29, MainScreenColor::InOutOn);
    sbOut = makeButton(
        panelMain, "sbOut", QStringLiteral("Out"), QRect(190, 217, 154, 123), 29, MainScreenColor::InOutOn);
    btnStartBreak = makeButton(panelMain, "btnStartBreak", QStringLiteral("Start Break"), QRect(355, 87, 154, 58), 19,
        MainScreenColor::BreakDesign);
    btnEndBreak = makeButton(panelMain, "btnEndBreak", QStringLiteral("End Break"), QRect(355, 152, 154, 58), 19,
        MainScreenColor::BreakDesign);
    sbCorrection = makeButton(panelMain, "sbCorrection", QStringLiteral("Correction"), QRect(355, 217, 154, 58), 19,
        MainScreenColor::CorrectionOn);
    sbExit = makeButton(panelMain, "sbExit", QStringLiteral("Exit"), QRect(355, 282, 154, 58), 21, ExitColor);
    setTextColor(sbExit, QPalette::ButtonText, Qt::white);
    sbEditCashTips = makeButton(
        panelMain, "sbEditCashTips", QStringLiteral("Edit Cash Tips"), QRect(355, 352, 154, 58), 19, White);
    sbEditCashTips->setBevelColor(colorFromBgr(0xC0C0C0));
    btnEmployeeCard = makeButton(panelMain, "btnEmployeeCard", QStringLiteral("Employee Card"), QRect(28, 359, 316, 50),
        19, MainScreenColor::InOutOn);

    timerTime = new QTimer(this);
    timerTime->setObjectName(QStringLiteral("timerTime"));
    timerTime->setInterval(60000);
    TimerExit = new QTimer(this);
    TimerExit->setObjectName(QStringLiteral("TimerExit"));
    TimerExit->setInterval(1000);

    FormResize();
}

void TformTimeClockMain::WireHandlers()
{
    // Every handler's error is shown here, so none reaches the event loop.
    auto guarded = [this](void (TformTimeClockMain::*handler)()) {
        return [this, handler] { RunShowingErrors([this, handler] { (this->*handler)(); }); };
    };
    const auto digitKey = [this](TdcTouchButton* Sender) { RunShowingErrors([&] { btnOneAllClick(Sender); }); };
    for (TdcTouchButton* key : { btnOne, dcTouchButton2, dcTouchButton3, dcTouchButton4, dcTouchButton5, dcTouchButton6,
             dcTouchButton7, dcTouchButton8, dcTouchButton9, dcTouchButton10 })
        key->SetOnAllClick(digitKey);
    btnClear->SetOnAllClick([this](TdcTouchButton*) { RunShowingErrors([this] { btnClearClick(); }); });
    btnBackspace->SetOnAllClick([this](TdcTouchButton*) { RunShowingErrors([this] { btnBackspaceClick(); }); });

    connect(sbIn, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::sbInClick));
    connect(sbOut, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::sbOutClick));
    connect(btnStartBreak, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::btnStartBreakClick));
    connect(btnEndBreak, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::btnEndBreakClick));
    connect(sbCorrection, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::sbCorrectionClick));
    connect(sbExit, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::sbExitClick));
    connect(sbEditCashTips, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::sbEditCashTipsClick));
    connect(btnEmployeeCard, &QAbstractButton::clicked, this, guarded(&TformTimeClockMain::btnEmployeeCardClick));
    // The clock's tick shows its own errors (see timerTimeTimer).
    connect(timerTime, &QTimer::timeout, this, &TformTimeClockMain::timerTimeTimer);
    connect(TimerExit, &QTimer::timeout, this, guarded(&TformTimeClockMain::TimerExitTimer));
}

void TformTimeClockMain::FormResize()
{
    // The form's outer size: a frameless window has no other.
    panelMain->move((width() - panelMain->width()) / 2, (height() - panelMain->height()) / 2);
    labTitle->move(panelMain->x() + 10, panelMain->y() - 36);
    // The fingerprint line runs the whole width along the bottom edge.
    labFingerprintMessage->setGeometry(0, height() - 40, width(), 30);
}
