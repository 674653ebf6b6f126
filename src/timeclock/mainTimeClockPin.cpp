// PIN entry and the display of the main screen.

#include "timeclock/mainTimeClock.h"
#include "timeclock/mainTimeClockColors.h"

#include "widgets/Beeper.h"
#include "widgets/BgrColor.h"
#include "widgets/SmoothButton.h"
#include "widgets/TimeClockApplication.h"
#include "widgets/WorkingSign.h"
#include "widgets/dcTouchButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace
{

constexpr int kMaxPinDigits = 15;

using namespace MainScreenColor;

} // namespace

void TformTimeClockMain::SetPassword(const QString& value)
{
    m_session.FPassword = value;
    if (value != kFingerprintPin)
        labDisplay->setText(QString(std::min<qsizetype>(value.size(), kMaxPinDigits), u'*'));

    const bool on = !m_session.FPassword.isEmpty();
    for (SmoothButton* button : { sbIn, sbOut, sbCorrection, sbEditCashTips })
        button->setEnabled(on);
    sbIn->setFaceColor(colorFromBgr(on ? kInOutOn : kInOutOff));
    sbOut->setFaceColor(colorFromBgr(on ? kInOutOn : kInOutOff));
    sbCorrection->setFaceColor(colorFromBgr(on ? kCorrectionOn : kCorrectionOff));
    // Without a break length the break buttons keep whatever state they have.
    if (m_session.FBreakMinutes > 0) {
        for (SmoothButton* button : { btnStartBreak, btnEndBreak }) {
            button->setEnabled(on);
            button->setFaceColor(colorFromBgr(on ? kBreakOn : kBreakOff));
        }
    }
}

void TformTimeClockMain::ShowDisplayMessage(const QString& text)
{
    if (text.size() <= 21)
        applyDisplayFontSize(FMsgFontSize);
    else if (text.size() <= 30)
        applyDisplayFontSize(14);
    else
        applyDisplayFontSize(12);
    labDisplay->setText(text);
}

void TformTimeClockMain::showWorking()
{
    m_workingSign->showNow();
}

void TformTimeClockMain::applyDisplayFontSize(int points)
{
    // Points at the screen's design resolution of 96 dots per inch, rounded
    // as the design did (20 points are 27 pixels).
    QFont font = labDisplay->font();
    font.setPixelSize((points * 96 + 36) / 72);
    labDisplay->setFont(font);
}

void TformTimeClockMain::btnOneAllClick(TdcTouchButton* Sender)
{
    AddADigit(Sender->Caption());
}

void TformTimeClockMain::AddADigit(const QString& digit)
{
    // A digit drops a pending fingerprint identity instead of starting a PIN.
    if (m_session.FPassword == kFingerprintPin)
        btnClearClick();
    else if (m_session.FPassword.size() < kMaxPinDigits)
        SetPassword(m_session.FPassword + digit);
    else
        appBeeper().beep();
}

void TformTimeClockMain::btnClearClick()
{
    SetPassword(QString());
    if (!FFingerprintRunning)
        ToggleFingerprintCapture();
}

void TformTimeClockMain::btnBackspaceClick()
{
    if (m_session.FPassword.size() == 1)
        SetPassword(QString());
    else if (m_session.FPassword.size() > 1)
        SetPassword(m_session.FPassword.chopped(1));
    if (!FFingerprintRunning)
        ToggleFingerprintCapture();
}

void TformTimeClockMain::FormKeyUp(QKeyEvent* event)
{
    // The number row and the numeric keypad give the same keys here.
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        AddADigit(QString::number(key - Qt::Key_0));
    else if (key == Qt::Key_Backspace)
        btnBackspaceClick();
    else if (key == Qt::Key_Escape || key == Qt::Key_Delete)
        btnClearClick();
}

void TformTimeClockMain::labDisplayClick()
{
    labDisplay->setText(QStringLiteral("Version " CVN_VERSION));
}

void TformTimeClockMain::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats its press, not its release.
    if (!event->isAutoRepeat())
        runShowingErrors([&] { FormKeyUp(event); });
    QWidget::keyReleaseEvent(event);
}

bool TformTimeClockMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == labDisplay && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && labDisplay->rect().contains(mouse->position().toPoint()))
            runShowingErrors([this] { labDisplayClick(); });
    }
    return QWidget::eventFilter(watched, event);
}
