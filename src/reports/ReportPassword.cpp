/*
 * Turns a typed report password into its stored scrambled form and runs the modal dialog that asks
 * for it. AskReportPassword hands the dialog the stored form. OK, Cancel, Escape and the window's
 * close all go through closeIfAllowed, where FormCloseQuery compares the scrambled input with the
 * stored form and keeps the dialog open on a mismatch. The result is true only when the dialog was
 * accepted with OK.
 */
#include "reports/ReportPassword.h"

#include "data/CVNCommon.h"
#include "widgets/MessageSink.h"
#include "widgets/ModalDialog.h"
#include "widgets/TouchDialog.h"
#include "widgets/WidgetFactory.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// The scrambler's limit and base: a sum past the limit wraps to just above
// the base, which keeps scrambled letters and digits printable.
constexpr int kScrambleLimit = 126;
constexpr int kScrambleBase = 32;

QString upperAtoZ(QString text)
{
    // Only ASCII a to z are raised; other letters keep their case whatever the locale.
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return text;
}

} // namespace

QString ScrambleReportPassword(const QString& text)
{
    if (text.size() < 4)
        return {};
    QString s = upperAtoZ(text);
    // The key is the second character after raising case, so every scrambled position depends on
    // it.
    const int key = s[1].unicode();
    // Each character from the second on is added to the key and written one place to the left. For
    // "ABCD" the key is 66; 'B' gives 132, past 126, so 32 + 6 = 38; 'C' gives 39; 'D' gives 40.
    for (qsizetype i = 1; i < s.size(); ++i) {
        int v = key + s[i].unicode();
        if (v > kScrambleLimit)
            v = kScrambleBase + (v - kScrambleLimit);
        s[i - 1] = QChar(char16_t(v & 0xFFFF));
    }
    // The first character as typed goes last; the final upperAtoZ raises it too, so its case does
    // not matter either.
    s[s.size() - 1] = text[0];
    return upperAtoZ(s);
}

TformAskReportPassword::TformAskReportPassword(QWidget* owner)
    // A standard dialog; its caption shows in the frame it draws as it runs.
    : QDialog(owner)
{
    setObjectName(QStringLiteral("formAskReportPassword"));
    setWindowTitle(QStringLiteral("Enter Report Password"));
    // The size is fixed because every child below is placed by absolute geometry.
    setFixedSize(299, 78);

    Label2 = makeTextLabel(this, QStringLiteral("A password is required to print this report."));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 8, 283, 16);

    Label1 = makeTextLabel(this, QStringLiteral("Password:"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(8, 40, 60, 21);

    edReportPassword = new QLineEdit(this);
    edReportPassword->setObjectName(QStringLiteral("edReportPassword"));
    edReportPassword->setEchoMode(QLineEdit::Password);
    edReportPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edReportPassword->setGeometry(74, 40, 130, 21);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setGeometry(216, 28, 75, 22);
    connect(btnOk, &QPushButton::clicked, this, &TformAskReportPassword::btnOkClick);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(216, 52, 75, 22);
    connect(btnCancel, &QPushButton::clicked, this, &TformAskReportPassword::btnCancelClick);

    ApplyColorScheme(this);
}

void TformAskReportPassword::btnOkClick()
{
    // FOKPressed records which button started the close; FormCloseQuery checks the password only
    // for OK.
    FOKPressed = true;
    closeIfAllowed();
}

void TformAskReportPassword::btnCancelClick()
{
    FOKPressed = false;
    closeIfAllowed();
}

void TformAskReportPassword::reject()
{
    btnCancelClick();
}

void TformAskReportPassword::FormCloseQuery(bool& canClose)
{
    if (!FOKPressed)
        return;
    // The typed text is scrambled the same way as the stored form and compared with it, never the
    // reverse.
    if (ScrambleReportPassword(edReportPassword->text()) != FPassword) {
        canClose = false;
        appMessages().show(MessageType::Error, QStringLiteral("Password in not valid!"));
        edReportPassword->setFocus();
    }
}

void TformAskReportPassword::closeIfAllowed()
{
    bool canClose = true;
    FormCloseQuery(canClose);
    // On a refusal the dialog stays open for another try.
    if (canClose)
        done(FOKPressed ? QDialog::Accepted : QDialog::Rejected);
}

void TformAskReportPassword::closeEvent(QCloseEvent* event)
{
    // The window manager's close (a key) is Cancel, also after a wrong
    // password left OK pressed.
    event->accept();
    btnCancelClick();
}

void TformAskReportPassword::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each show centres the dialog on its current screen and puts the focus in the password field.
    centerOnScreen(this, screen());
    edReportPassword->setFocus();
}

bool AskReportPassword(QWidget* owner, const QString& storedPassword)
{
    ModalDialog<TformAskReportPassword> dialog(owner);
    // Cleared and given the stored form before exec, because FormCloseQuery reads FPassword.
    dialog->edReportPassword->clear();
    dialog->FPassword = storedPassword;
    // exec returns nonzero only for Accepted, which closeIfAllowed gives only with FOKPressed set.
    return dialog.exec() && dialog->FOKPressed;
}
