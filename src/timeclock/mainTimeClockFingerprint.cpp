// Fingerprint login on the main screen: a matched staff member becomes the
// identity of the next clock entry, correction or cash-tip action.

#include "timeclock/mainTimeClock.h"

#include "data/dmCVNMain.h"
#include "db/WaitBudget.h"
#include "os/FingerprintCapture.h"
#include "timeclock/StaffFingerprints.h"
#include "widgets/Beeper.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/WidgetFactory.h"

#include <QLabel>
#include <QPixmap>

namespace
{

constexpr quint32 kPoorSampleBgr = 0x0000FF;

} // namespace

void TformTimeClockMain::createFingerprintCapture()
{
    m_fingerprintCapture = std::make_unique<FingerprintCapture>(
        [this] { return StaffFingerprints(appData(), FingerprintOrder::ByCode).templates(); });
    FingerprintCapture* capture = m_fingerprintCapture.get();
    connect(
        capture, &FingerprintCapture::OnComplete, this, guard(this, &TformTimeClockMain::FingerprintCaptureComplete));
    connect(capture, &FingerprintCapture::OnReaderConnect, this,
        guard(this, &TformTimeClockMain::FingerprintCaptureReaderConnect));
    connect(capture, &FingerprintCapture::OnReaderDisconnect, this,
        guard(this, &TformTimeClockMain::FingerprintCaptureReaderDisconnect));
}

void TformTimeClockMain::ToggleFingerprintCapture()
{
    m_session.FDoFingerprintLogin = false;
    FFingerprintRunning = m_fingerprintCapture && m_fingerprintCapture->StartCapture();
    labFingerprintMessage->setText(FFingerprintRunning ? QStringLiteral("Fingerprint Login is Active") : QString());
}

void TformTimeClockMain::FingerprintCaptureComplete(
    const QString&, const std::shared_ptr<const FingerprintSample>& pSample)
{
    // A finger on the reader is a press of the screen.
    WaitBudget budget([this] { showWorking(); });
    m_session.FUserCode.clear();
    FFingerprintRunning = false;
    m_session.FDoFingerprintLogin = false;
    labFingerprintMessage->setText(QStringLiteral("Wait"));
    Image1->setPixmap(QPixmap::fromImage(fingerprintImage(pSample->picture())));

    if (pSample->isPoor()) {
        // The colour stays until the reader is next attached or removed.
        setFingerprintMessage(
            QStringLiteral("Quality of the fingerprint sample was poor. Try again."), colorFromBgr(kPoorSampleBgr));
        return;
    }
    const std::optional<EnrolledStaff> staff
        = StaffFingerprints(appData(), FingerprintOrder::ByCode).match(*m_fingerprintCapture, *pSample);
    if (staff) {
        m_session.FUserCode = staff->code;
        SetPassword(kFingerprintPin);
        // Written as it is, in the display's current size.
        labDisplay->setText(QStringLiteral("Hello ") + staff->firstName);
        m_session.FDoFingerprintLogin = true;
        labFingerprintMessage->setText(QStringLiteral("Verified fingerprint"));
        return;
    }
    appBeeper().beep();
    ShowDisplayMessage(QStringLiteral("Access Denied!"));
    DataModuleMain->WriteAuditRecord(autAccess, QString(), QString(),
        QStringLiteral("Fingerprint login attempt failed."), m_session.FUserCode, QString(), Money());
    ToggleFingerprintCapture();
}

void TformTimeClockMain::FingerprintCaptureReaderConnect(const QString&)
{
    setFingerprintMessage(QStringLiteral("Fingerprint scanning is active"), Qt::black);
}

void TformTimeClockMain::FingerprintCaptureReaderDisconnect(const QString&)
{
    setFingerprintMessage(QStringLiteral("Fingerprint scanning is NOT active!"), Qt::black);
}

void TformTimeClockMain::setFingerprintMessage(const QString& text, const QColor& color)
{
    setTextColor(labFingerprintMessage, QPalette::WindowText, color);
    labFingerprintMessage->setText(text);
}
