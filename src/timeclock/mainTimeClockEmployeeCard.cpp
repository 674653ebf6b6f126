// Employee cards on the main screen: the reader's set-up at start-up and the
// Employee Card button, whose card number becomes the PIN.

#include "timeclock/mainTimeClock.h"

#include "cards/CardServices.h"
#include "cards/ECardReader.h"
#include "data/BigMessage.h"
#include "widgets/SmoothButton.h"

#include <QPointer>
#include <QScopeGuard>

void TformTimeClockMain::setUpEmployeeCard()
{
    LoadCardReaderSettings();
    if (UseEmployeeCardReader) {
        TvtCardServices* service = CardService();
        service->setComPort(CardReaderComPort);
        service->setLaneID(CardReaderLaneID);
        // The outcome shows at the first read, not at start-up.
        InitEmployeeCardDevices(CardReaderDevice, CardReaderEMVDevice, CardReaderEMVCompatible);
        sbEditCashTips->setGeometry(355, sbEditCashTips->y(), 154, sbEditCashTips->height());
        btnEmployeeCard->show();
    } else {
        btnEmployeeCard->hide();
        sbEditCashTips->setGeometry(28, sbEditCashTips->y(), 485, sbEditCashTips->height());
    }
}

void TformTimeClockMain::btnEmployeeCardClick()
{
    if (ReadEmployeeCard(true)) {
        // The card names who stands here now, not a fingerprint matched before it.
        m_session.FDoFingerprintLogin = false;
        m_session.FUserCode.clear();
        SetPassword(EmployeeCardNumber);
        return;
    }
    QPointer<TformTimeClockMain> self(this);
    {
        setEnabled(false);
        const auto enable = qScopeGuard([&self] {
            if (self)
                self->setEnabled(true);
        });
        ShowBigMessage(this, CardReaderMessage, 0);
    }
    if (self)
        SetPassword(QString());
}
