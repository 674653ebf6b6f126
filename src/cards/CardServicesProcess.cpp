// The road of one card transaction: checks, the card dialog, the request
// and the card-transaction row.

#include "cards/CardServices.h"

#include "cards/CardServicesDialog.h"
#include "cards/CardServicesInternal.h"
#include "cards/CardServicesText.h"
#include "data/dmCVNMain.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "format/DateTimeFormat.h"
#include "format/NumberFormat.h"
#include "widgets/MessageSink.h"
#include "widgets/ModalDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace
{

const QString kProcessing = QStringLiteral("Processing... please wait.");
const QString kCancelled = QStringLiteral("The card request was cancelled.");

const QString kSelectStoredSql
    = QStringLiteral("SELECT \"Invoice\", \"Merchant ID\", \"Purchase Amount\", \"Gratuity Amount\", "
                     "\"Original Authorized\", \"Token\", \"Reference Number\", \"Authorization Code\", "
                     "\"Acq Reference Number\", \"Process Data\" FROM \"CardTransaction\" WHERE \"Number\" = ?");
const QString kSelectHistorySql = QStringLiteral("SELECT \"History\", \"Action\", \"Process Time\", "
                                                 "\"Original Authorized\", \"Authorization Code\" "
                                                 "FROM \"CardTransaction\" WHERE \"Number\" = ?");
const QString kUpdateFailedSql
    = QStringLiteral("UPDATE \"CardTransaction\" SET \"History\" = ?, \"Response Message\" = ? WHERE \"Number\" = ?");
const QString kInsertSql = QStringLiteral(
    "INSERT INTO \"CardTransaction\" (\"Masked Card Number\", \"Card Issuer\", \"Customer Code\", \"History\", "
    "\"Action\", \"Process Time\", \"Cashier\", \"Lane ID\", \"Invoice\", \"Merchant ID\", \"Purchase Amount\", "
    "\"Gratuity Amount\", \"Original Authorized\", \"Reference Number\", \"Authorization Code\", "
    "\"Acq Reference Number\", \"Token\", \"Process Data\", \"Response Message\", \"Response Good\", "
    "\"AVS Response\", \"CVV Response\", \"Reference TRID\") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING \"Number\"");
const QString kUpdateSql = QStringLiteral(
    "UPDATE \"CardTransaction\" SET \"History\" = ?, \"Action\" = ?, \"Process Time\" = ?, \"Cashier\" = ?, "
    "\"Lane ID\" = ?, \"Invoice\" = ?, \"Merchant ID\" = ?, \"Purchase Amount\" = ?, \"Gratuity Amount\" = ?, "
    "\"Original Authorized\" = ?, \"Reference Number\" = ?, \"Authorization Code\" = ?, "
    "\"Acq Reference Number\" = ?, \"Token\" = ?, \"Process Data\" = ?, \"Response Message\" = ?, "
    "\"Response Good\" = ?, \"AVS Response\" = ?, \"CVV Response\" = ?, \"Reference TRID\" = ? "
    "WHERE \"Number\" = ?");

// The message of whatever a control, the table or the service raised.
QString errorText(const std::exception& error)
{
    if (const auto* e = dynamic_cast<const CardControlError*>(&error))
        return e->message();
    if (const auto* e = dynamic_cast<const CardServiceError*>(&error))
        return e->message();
    if (const auto* e = dynamic_cast<const DbError*>(&error))
        return e->message();
    return QString::fromUtf8(error.what());
}

// A text cut to its column's width, so a long answer never fails the save.
QString fitted(const QString& text, int width)
{
    return text.left(width);
}

// What the user and the audit trail are told when something fails after
// the processor approved a transaction.
const QString kApprovedThenFailed
    = QStringLiteral("The card transaction is approved: %1 of %2, invoice %3, authorization code %4. But %5: %6\n\n"
                     "Do not send it again: the processor holds the approval.");
const QString kRecordNotSaved = QStringLiteral("its record could not be saved");
// The audit trail's field widths.
constexpr int kAuditItemWidth = 20;
constexpr int kAuditUserWidth = 10;

QString historyDateTime(const QDateTime& value)
{
    return formatDateTime(QStringLiteral("mm-dd-yyyy h:nn am/pm"), value);
}

} // namespace

bool TvtCardServices::ProcessCardTransaction(TCardTransaction& aCardTransaction)
{
    TCardTransaction& t = aCardTransaction;
    const TCCActionCode action = t.ActionCode();
    if (FProcessor != prWorldPay && (action == cacBarTabStart || action == cacBarTabEnd)) {
        fail(t, QStringLiteral("Bar Tabs are not suppored by this processor"));
        return false;
    }
    DecideUseEMVX(t);
    if (FGiftProcessor == gpRemitra && isGiftAction(action)) {
        ShowProcessForm(t);
        return true;
    }
    if ((FConnectionType == cpNETePay && FTokenType == ttDatacap) || FUseEMVXThisTrans) {
        if (action == cacPreAuth)
            t.setActionCode(cacSale);
        else if (action == cacPostAuth)
            t.setActionCode(cacGratuityAdjust);
    }
    if (t.TRID() > 0) {
        if (!FTransTable) {
            fail(t, QStringLiteral("tblTransaction is nil - programmer error"));
            return false;
        }
        DbQuery stored(*FTransTable, kSelectStoredSql);
        stored.bind(t.TRID()).exec();
        if (!stored.next()) {
            fail(t, QStringLiteral("Invalid Transaction ID"));
            return false;
        }
        t.setInvoiceNumber(stored.text(0));
        t.setMerchantNumber(stored.text(1));
        const Money purchase = stored.money(2);
        const Money gratuity = stored.money(3);
        switch (t.ActionCode()) {
        case cacReturn:
            t.setGratuityAmount(Money());
            if (t.PurchaseAmount() == Money())
                t.setPurchaseAmount(purchase + gratuity);
            break;
        case cacVoidSale:
            t.setPurchaseAmount(purchase);
            t.setGratuityAmount(gratuity);
            break;
        case cacPurchaseAdjust:
            t.setOriginalAuthorizedAmount(stored.money(4));
            break;
        case cacPostAuth:
        case cacBarTabEnd:
            if (t.PurchaseAmount() == Money() && FTokenType == ttMercury)
                t.setPurchaseAmount(purchase);
            break;
        case cacGratuityAdjust:
            if (t.PurchaseAmount() == Money())
                t.setPurchaseAmount(purchase);
            break;
        default:
            t.setPurchaseAmount(purchase);
            t.setGratuityAmount(gratuity);
            break;
        }
        if (t.Token().isEmpty())
            t.setToken(stored.text(5));
        t.setReferenceNumber(stored.text(6));
        t.setAuthorizationCode(stored.text(7));
        t.setAcqReferenceNumber(stored.text(8));
        t.setProcessData(stored.text(9));
    }
    const QString merchant = t.MerchantNumber();
    if (merchant == u"In-store") {
        t.setMerchantNumber(FInStoreNumber);
        t.setMIDType(mitInStore);
    } else if (merchant == u"Phone Order") {
        t.setMerchantNumber(FMOTONumber);
        t.setMIDType(mitPhoneOrder);
    } else if (merchant == u"Internet") {
        t.setMerchantNumber(FInternetNumber);
        t.setMIDType(mitInternet);
    } else if (merchant == u"Gift Card") {
        t.setMerchantNumber(FGiftNumber);
        t.setMIDType(mitGiftCard);
    } else {
        t.setMIDType(mitUnknown);
    }
    ShowProcessForm(t);
    return true;
}

void TvtCardServices::CancelRequest()
{
    if (FdsiPDCX)
        FdsiPDCX->CancelRequest();
}

void TvtCardServices::ExecuteCardRequest(TCardTransaction& aTrans)
{
    TCardTransaction& t = aTrans;
    const TCCActionCode action = t.ActionCode();
    if (!EnsureDSIClients()) {
        fail(t, kCannotInitializeCardControls);
    } else {
        SetServerIP(t.TransactionType());
        if (t.MerchantNumber().isEmpty() && !isGiftAction(action)) {
            fail(t, QStringLiteral("Merchant Number has not been set up"));
        } else {
            std::unique_ptr<TCardTransaction> keptVoid;
            if (action == cacVoidSale && !t.ProcessData().isEmpty() && !FUseEMVXThisTrans) {
                keptVoid = std::make_unique<TCardTransaction>();
                keptVoid->Assign(t);
            }
            bool send = true;
            if (FTokenType == ttMercury && !GetHaveEMVDevice() && isGiftAction(action)) {
                FSaveGiftNumber.clear();
                if (t.CardNumber().isEmpty())
                    t.SetCardNumber(GetGiftNumberFromCard());
                if (t.CardNumber().isEmpty()) {
                    // The read's failure text stands alone in the answer list.
                    fail(t, FXMLResponse.join(QStringLiteral("\r\n")));
                    send = false;
                } else if (t.CardNumber() == u"M") {
                    t.SetCardNumber(QString());
                    t.setPromptForNumber(true);
                    if (FProcessForm) {
                        FProcessForm->FDoManualCard = false;
                        FProcessForm->hide();
                    }
                }
            }
            if (send) {
                BuildAndSendTransaction(t);
                if (!t.ResponseGood() && keptVoid) {
                    t.Assign(*keptVoid);
                    t.setProcessData(QString());
                    t.setAcqReferenceNumber(QString());
                    BuildAndSendTransaction(t);
                }
            }
        }
    }
    saveOutcome(t);
}

void TvtCardServices::saveOutcome(TCardTransaction& t)
{
    try {
        SaveTransaction(t);
    } catch (const std::exception& error) {
        if (!t.ResponseGood())
            throw;
        keepApproval(t, kRecordNotSaved, error);
    }
}

void TvtCardServices::keepApproval(TCardTransaction& t, const QString& what, const std::exception& error)
{
    const Money amount = t.AuthorizedAmount() > Money() ? t.AuthorizedAmount() : t.PurchaseAmount();
    const QString text
        = kApprovedThenFailed.arg(t.ActionCodeDescription(), formatFloat(QStringLiteral("#0.00"), amount),
            t.InvoiceNumber(), t.AuthorizationCode(), what, maskCardNumbers(errorText(error)));
    noteAfterApproval(t, text);
}

void TvtCardServices::noteAfterApproval(TCardTransaction& t, const QString& text)
{
    t.setLaterFailure(t.laterFailure().isEmpty() ? text : t.laterFailure() + QStringLiteral("\n\n") + text);
    // Where a manager finds it; the audit write reports its own failures.
    if (DataModuleMain) {
        DataModuleMain->WriteAuditRecord(autChange, QStringLiteral("CardTransaction"),
            t.InvoiceNumber().left(kAuditItemWidth), text, t.Cashier().left(kAuditUserWidth), QString(), Money());
    }
}

QString TvtCardServices::GetGiftNumberFromCard()
{
    TCardTransaction read;
    read.setMerchantNumber(QStringLiteral("NONE"));
    read.setActionCode(cacGetPrepaidStripe);
    BuildAndSendTransaction(read);
    if (FProcessForm && FProcessForm->DoManualCard())
        return QStringLiteral("M");
    if (read.ResponseGood())
        return read.CardNumber();
    FXMLResponse = QStringList { read.ResponseMessage() };
    return QString();
}

void TvtCardServices::SaveTransaction(TCardTransaction& aTrans)
{
    if (!FTransTable)
        return;
    TCardTransaction& t = aTrans;
    const Database& db = *FTransTable;
    int refTRID = 0;
    if (t.ActionCode() == cacReturn) {
        refTRID = t.TRID();
        t.setTRID(0);
    }
    const QDateTime now = appClock().now();
    const QString description = t.ActionCodeDescription();

    WriteTransaction tx(db);
    QString history;
    Money originalAuthorized;
    QString authorizationCode = t.AuthorizationCode();
    if (t.TRID() >= 1) {
        if (!tx.lockRow(QStringLiteral("CardTransaction"), QStringLiteral("Number"), t.TRID()))
            throw CardServiceError(QStringLiteral("Invalid Transaction ID"));
        DbQuery row(db, kSelectHistorySql);
        row.bind(t.TRID()).exec();
        if (!row.next())
            throw CardServiceError(QStringLiteral("Invalid Transaction ID"));
        history = row.text(0);
        if (!t.ResponseGood()) {
            history += QStringLiteral("FAILED: ") + description + QStringLiteral(" (") + historyDateTime(now)
                + QStringLiteral(");");
            DbQuery update(db, kUpdateFailedSql);
            update.bind(history).bind(fitted(t.ResponseMessage(), 250)).bind(t.TRID()).exec();
            tx.commit();
            return;
        }
        history += row.text(1) + QStringLiteral(" (") + formatDateTime(QStringLiteral("c"), row.dateTime(2))
            + QStringLiteral(");");
        originalAuthorized = row.money(3);
        if (!row.text(4).isEmpty())
            authorizationCode = row.text(4);
    }
    if (t.ActionCode() == cacReturn)
        history = QStringLiteral("Return of Sale #") + QString::number(refTRID);
    const bool partial = t.AuthorizedAmount() > Money() && t.AuthorizedAmount() != t.PurchaseAmount();
    const Money purchase = partial ? t.AuthorizedAmount() - t.GratuityAmount() : t.PurchaseAmount();
    if (t.AuthorizedAmount() > Money() && originalAuthorized == Money())
        originalAuthorized = t.AuthorizedAmount();
    // The explained results, or what the row held when there are none.
    const QString avs = t.AVSResponse();
    const QString cvv = t.CVVResponse();

    int number = t.TRID();
    // From "History" to "Response Good": the fields the insert and the
    // update both write, in the same order.
    const auto bindRun = [&](DbQuery& query) {
        query.bind(history)
            .bind(fitted(description, 40))
            .bind(now)
            .bind(fitted(t.Cashier(), 20))
            .bind(fitted(FLaneID, 10))
            .bind(fitted(t.InvoiceNumber(), 30))
            .bind(fitted(t.MerchantNumber(), 60))
            .bind(purchase)
            .bind(t.GratuityAmount())
            .bind(originalAuthorized)
            .bind(fitted(t.ReferenceNumber(), 50))
            .bind(fitted(authorizationCode, 20))
            .bind(fitted(t.AcqReferenceNumber(), 100))
            .bind(fitted(t.Token(), 100))
            .bind(t.ProcessData())
            .bind(fitted(t.ResponseMessage(), 250))
            .bind(t.ResponseGood());
    };
    if (number < 1) {
        DbQuery insert(db, kInsertSql);
        insert.bind(fitted(maskedCardNumber(t.CardNumber()), 30))
            .bind(fitted(t.Issuer(), 20))
            .bind(fitted(t.CustomerCode(), 30));
        bindRun(insert);
        insert.bind(fitted(avs, 60)).bind(fitted(cvv, 60)).bind(refTRID).exec();
        insert.next();
        number = int(insert.integer(0));
    } else {
        DbQuery row(db,
            QStringLiteral("SELECT \"AVS Response\", \"CVV Response\" FROM \"CardTransaction\" "
                           "WHERE \"Number\" = ?"));
        row.bind(number).exec();
        row.next();
        DbQuery update(db, kUpdateSql);
        bindRun(update);
        update.bind(fitted(avs.isEmpty() ? row.text(0) : avs, 60))
            .bind(fitted(cvv.isEmpty() ? row.text(1) : cvv, 60))
            .bind(refTRID)
            .bind(number)
            .exec();
        if (update.rowsAffected() != 1)
            throw CardServiceError(QStringLiteral("Invalid Transaction ID"));
    }
    tx.commit();
    t.setTRID(number);
}

void TvtCardServices::ShowProcessForm(TCardTransaction& t)
{
    FProcessForm.clear();
    QWidget* over = defaultDialogOwner();
    CardDialogBackdrop backdrop(over);
    backdrop.show();

    // Owned by the backdrop, so that the window manager keeps it in front of
    // the backdrop, also when a tap on the dimmed screen raises that.
    ModalDialog<TformProcessCard> form(
        t, FBigButtonMode ? TformProcessCard::Look::BigButtons : TformProcessCard::Look::Normal, &backdrop);
    FProcessForm = form.get();
    const auto forget = qScopeGuard([this] { FProcessForm.clear(); });

    if (FUseEMVXThisTrans) {
        if (t.ActionCodeName().contains(QStringLiteral("ByRecordNo")))
            form->setInstructions(kProcessing);
        else if (t.TransactionType() == u"Batch")
            form->setInstructions(QStringLiteral("Closing Batch... please wait."));
        else
            form->setInstructions(QStringLiteral("Follow instructions on device."));
        form->btnCancel->hide();
        form->btnManualCard->hide();
    } else if (t.HaveToken() || t.HaveCardNumber() || t.PromptForNumber() || t.ActionCode() == cacBatchInquiry
        || t.ActionCode() == cacBatchSettle || FPDCSecureDeviceID == kNoDevice) {
        form->setInstructions(kProcessing);
        form->btnManualCard->hide();
    } else {
        form->setInstructions(QStringLiteral("Swipe the card now..."));
        if (FGiftProcessor == gpRemitra && isGiftAction(t.ActionCode()))
            form->btnManualCard->hide();
    }

    bool ran = false;
    QObject::connect(form->TimerSend, &QTimer::timeout, form.get(), [this, &ran] {
        ran = true;
        ProcessFormTimer();
    });
    form->centerOnOwnerScreen();
    form->TimerSend->start();
    form.exec();
    // Closed before its request ran: a failure like any other.
    if (!ran)
        fail(t, kCancelled);
}

TformProcessCard* TvtCardServices::ProcessForm() const
{
    return FProcessForm.data();
}

void TvtCardServices::ProcessFormTimer()
{
    TformProcessCard* form = FProcessForm.data();
    if (!form)
        return;
    form->TimerSend->stop();
    TCardTransaction& t = form->CardTrans();
    t.setLaterFailure(QString());
    try {
        if (FGiftProcessor == gpRemitra && isGiftAction(t.ActionCode())) {
            if (!t.HaveCardNumber())
                t.SetCardNumber(GetGiftNumberFromCard());
            if (!t.CardNumber().isEmpty())
                ProcessAdaptGiftCard(t);
            else
                // The read leaves its failure text alone in the answer list.
                fail(t,
                    FXMLResponse.isEmpty() ? QStringLiteral("Card number is required")
                                           : FXMLResponse.join(QStringLiteral("\r\n")));
        } else if (t.ActionCode() == cacBatchInquiry || t.ActionCode() == cacBatchSettle) {
            BatchAllMerchants(t);
        } else {
            // A return's first save makes a row of its own and leaves its
            // number in TRID; a second try still refers to the sale.
            const int sale = t.ActionCode() == cacReturn ? t.TRID() : 0;
            ExecuteCardRequest(t);
            // The user asked to type the number while the device waited, and
            // the wait ended without an approval: ask again, by number. An
            // approved answer is never sent twice.
            if (FProcessForm && form->DoManualCard() && !t.PromptForNumber() && !t.ResponseGood()) {
                form->btnManualCard->hide();
                t.setPromptForNumber(true);
                if (t.ActionCode() == cacReturn)
                    t.setTRID(sale);
                ExecuteCardRequest(t);
            }
        }
    } catch (const std::exception& error) {
        // Raised by a request that was not approved: what fails after an
        // approval is handled where it happens (saveOutcome, the pad reset).
        // The dialog stays with the message until Cancel closes it, whatever
        // buttons the request showed.
        fail(t, errorText(error));
        if (FProcessForm) {
            form->setInstructions(t.ResponseMessage());
            form->btnManualCard->hide();
            form->btnCancel->show();
        }
        return;
    }
    if (!t.laterFailure().isEmpty())
        appMessages().show(MessageType::Warning, t.laterFailure());
    if (!FProcessForm)
        return;
    form->setInstructions(kProcessing);
    form->btnCancel->hide();
    form->btnManualCard->hide();
    form->accept();
}
