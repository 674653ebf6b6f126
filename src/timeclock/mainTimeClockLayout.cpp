// The main screen's widgets, placed as the screen was designed at 96 dots per inch.

#include "timeclock/mainTimeClock.h"
#include "timeclock/mainTimeClockColors.h"

#include "db/WaitBudget.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/RoundedPanel.h"
#include "widgets/SmoothButton.h"
#include "widgets/WidgetFactory.h"
#include "widgets/WorkingSign.h"
#include "widgets/dcTouchButton.h"

#include <QLabel>
#include <QTimer>

namespace
{

constexpr quint32 kFormColor = 0x737373;
constexpr quint32 kPanelColor = 0x333333;
constexpr quint32 kDisplayShapeColor = 0x808080;
constexpr quint32 kRedKeyColor = 0x6060CC;
constexpr quint32 kExitColor = 0x0000C4;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kWorkingColor = 0x00A5FF;

// The buttons' bevel is a shade darker than their face.
QColor bevelFor(quint32 face)
{
    return colorFromBgr(face).darker(140);
}

// A button of the screen: its error is shown, and its waits on the database
// share one budget, so the screen answers the press within it.
auto press(TformTimeClockMain* form, void (TformTimeClockMain::*handler)())
{
    return [form, handler] {
        WaitBudget budget([form] { form->showWorking(); });
        runShowingErrors([&] { (form->*handler)(); });
    };
}

} // namespace

void TformTimeClockMain::buildScreen()
{
    setObjectName(QStringLiteral("formTimeClockMain"));
    setWindowTitle(QStringLiteral("Employee Time Clock"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(kFormColor));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(1024, 768);

    panelMain = new RoundedPanel(this);
    panelMain->setObjectName(QStringLiteral("panelMain"));
    panelMain->resize(534, 423);
    panelMain->setFillColor(colorFromBgr(kPanelColor));
    panelMain->setCornerRadius(10);

    labTitle = makeLabel(this, QStringLiteral("labTitle"), QRect(), arialFont(29, QFont::Bold), Qt::white,
        Qt::AlignLeft | Qt::AlignVCenter);
    labTitle->setText(QStringLiteral("Employee Time Clock"));
    labTitle->adjustSize();

    labFingerprintMessage
        = makeLabel(this, QStringLiteral("labFingerprintMessage"), QRect(), arialFont(19, QFont::Bold), Qt::black);
    labFingerprintMessage->hide();
    Image1 = makeTextLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();

    shpDisplay = new RoundedPanel(panelMain);
    shpDisplay->setObjectName(QStringLiteral("shpDisplay"));
    shpDisplay->setGeometry(26, 23, 311, 53);
    shpDisplay->setFillColor(colorFromBgr(kDisplayShapeColor));
    shpDisplay->setCornerRadius(8);

    labDisplay = makeLabel(
        panelMain, QStringLiteral("labDisplay"), QRect(33, 34, 292, 37), arialFont(27, QFont::Bold), Qt::white);
    labDisplay->setWordWrap(true);
    labDisplay->installEventFilter(this);
    // Over the display, where the person looks after a press.
    m_workingSign = new WorkingSign(panelMain, QStringLiteral("Working\u2026"));
    m_workingSign->setObjectName(QStringLiteral("workingSign"));
    m_workingSign->setGeometry(shpDisplay->geometry());
    m_workingSign->setFillColor(colorFromBgr(kWorkingColor));
    m_workingSign->setCornerRadius(8);
    m_workingSign->setFont(arialFont(27, QFont::Bold));
    setTextColor(m_workingSign, QPalette::WindowText, Qt::black);
    labTime = makeLabel(
        panelMain, QStringLiteral("labTime"), QRect(348, 19, 168, 41), arialFont(35, QFont::Bold), Qt::white);
    labDate = makeLabel(
        panelMain, QStringLiteral("labDate"), QRect(351, 61, 162, 13), arialFont(11, QFont::Bold), Qt::white);

    const QFont keyFont = arialFont(21, QFont::Bold);
    btnBackspace = makeTouchKey(panelMain, QStringLiteral("btnBackspace"), QStringLiteral("Backspace"),
        QRect(25, 85, 154, 48), tbsStandard, keyFont);
    btnBackspace->setFaceColor(colorFromBgr(kRedKeyColor));
    const int columns[] = { 26, 79, 132 };
    const int rows[] = { 139, 190, 242 };
    const char* names[] = { "btnOne", "dcTouchButton2", "dcTouchButton3", "dcTouchButton4", "dcTouchButton5",
        "dcTouchButton6", "dcTouchButton7", "dcTouchButton8", "dcTouchButton9" };
    TdcTouchButton** keys[] = { &btnOne, &dcTouchButton2, &dcTouchButton3, &dcTouchButton4, &dcTouchButton5,
        &dcTouchButton6, &dcTouchButton7, &dcTouchButton8, &dcTouchButton9 };
    for (int i = 0; i < 9; ++i)
        *keys[i] = makeTouchKey(panelMain, QLatin1String(names[i]), QString::number(i + 1),
            QRect(columns[i % 3], rows[i / 3], 48, 48), tbsStandard, keyFont);
    dcTouchButton10 = makeTouchKey(panelMain, QStringLiteral("dcTouchButton10"), QStringLiteral("0"),
        QRect(79, 294, 48, 48), tbsStandard, keyFont);
    btnClear = makeTouchKey(
        panelMain, QStringLiteral("btnClear"), QStringLiteral("C"), QRect(26, 294, 48, 48), tbsStandard, keyFont);
    btnClear->setFaceColor(colorFromBgr(kRedKeyColor));

    const QFont bigFont = arialFont(29, QFont::Bold);
    const QFont smallFont = arialFont(19, QFont::Bold);
    sbIn = makeShinyButton(panelMain, QStringLiteral("sbIn"), QStringLiteral("In"), QRect(190, 87, 154, 123), bigFont,
        colorFromBgr(MainScreenColor::kInOutOn), bevelFor(MainScreenColor::kInOutOn));
    sbOut = makeShinyButton(panelMain, QStringLiteral("sbOut"), QStringLiteral("Out"), QRect(190, 217, 154, 123),
        bigFont, colorFromBgr(MainScreenColor::kInOutOn), bevelFor(MainScreenColor::kInOutOn));
    btnStartBreak = makeShinyButton(panelMain, QStringLiteral("btnStartBreak"), QStringLiteral("Start Break"),
        QRect(355, 87, 154, 58), smallFont, colorFromBgr(MainScreenColor::kBreakDesign),
        bevelFor(MainScreenColor::kBreakDesign));
    btnEndBreak = makeShinyButton(panelMain, QStringLiteral("btnEndBreak"), QStringLiteral("End Break"),
        QRect(355, 152, 154, 58), smallFont, colorFromBgr(MainScreenColor::kBreakDesign),
        bevelFor(MainScreenColor::kBreakDesign));
    sbCorrection = makeShinyButton(panelMain, QStringLiteral("sbCorrection"), QStringLiteral("Correction"),
        QRect(355, 217, 154, 58), smallFont, colorFromBgr(MainScreenColor::kCorrectionOn),
        bevelFor(MainScreenColor::kCorrectionOn));
    sbExit = makeShinyButton(panelMain, QStringLiteral("sbExit"), QStringLiteral("Exit"), QRect(355, 282, 154, 58),
        arialFont(21, QFont::Bold), colorFromBgr(kExitColor), bevelFor(kExitColor));
    setTextColor(sbExit, QPalette::ButtonText, Qt::white);
    sbEditCashTips = makeShinyButton(panelMain, QStringLiteral("sbEditCashTips"), QStringLiteral("Edit Cash Tips"),
        QRect(355, 352, 154, 58), smallFont, colorFromBgr(kWhite), colorFromBgr(0xC0C0C0));
    btnEmployeeCard = makeShinyButton(panelMain, QStringLiteral("btnEmployeeCard"), QStringLiteral("Employee Card"),
        QRect(28, 359, 316, 50), smallFont, colorFromBgr(MainScreenColor::kInOutOn),
        bevelFor(MainScreenColor::kInOutOn));
    // The keyboard belongs to the PIN, so no button takes the focus.
    for (SmoothButton* button :
        { sbIn, sbOut, btnStartBreak, btnEndBreak, sbCorrection, sbExit, sbEditCashTips, btnEmployeeCard })
        button->setFocusPolicy(Qt::NoFocus);

    timerTime = new QTimer(this);
    timerTime->setObjectName(QStringLiteral("timerTime"));
    // Until the first reading of the server's time sets it to the minute's turn.
    timerTime->setInterval(60000);
    // A coarse timer may fire up to 5 % early, before the minute has turned.
    timerTime->setTimerType(Qt::PreciseTimer);
    TimerExit = new QTimer(this);
    TimerExit->setObjectName(QStringLiteral("TimerExit"));
    TimerExit->setInterval(1000);

    FormResize();
}

void TformTimeClockMain::wireHandlers()
{
    // Every handler's error is shown here, so none reaches the event loop.
    for (TdcTouchButton* key : { btnOne, dcTouchButton2, dcTouchButton3, dcTouchButton4, dcTouchButton5, dcTouchButton6,
             dcTouchButton7, dcTouchButton8, dcTouchButton9, dcTouchButton10 })
        key->setOnAllClick(guard(this, &TformTimeClockMain::btnOneAllClick));
    btnClear->setOnAllClick(guard(this, &TformTimeClockMain::btnClearClick));
    btnBackspace->setOnAllClick(guard(this, &TformTimeClockMain::btnBackspaceClick));

    connect(sbIn, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::sbInClick));
    connect(sbOut, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::sbOutClick));
    connect(btnStartBreak, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::btnStartBreakClick));
    connect(btnEndBreak, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::btnEndBreakClick));
    connect(sbCorrection, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::sbCorrectionClick));
    connect(sbExit, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::sbExitClick));
    connect(sbEditCashTips, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::sbEditCashTipsClick));
    connect(btnEmployeeCard, &QAbstractButton::clicked, this, press(this, &TformTimeClockMain::btnEmployeeCardClick));
    // The clock's tick shows its own errors (see timerTimeTimer).
    connect(timerTime, &QTimer::timeout, this, &TformTimeClockMain::timerTimeTimer);
    connect(TimerExit, &QTimer::timeout, this, guard(this, &TformTimeClockMain::TimerExitTimer));
}

void TformTimeClockMain::FormResize()
{
    // The form's outer size: a frameless window has no other.
    panelMain->move((width() - panelMain->width()) / 2, (height() - panelMain->height()) / 2);
    labTitle->move(panelMain->x() + 10, panelMain->y() - 36);
    // The fingerprint line runs the whole width along the bottom edge.
    labFingerprintMessage->setGeometry(0, height() - 40, width(), 30);
}
