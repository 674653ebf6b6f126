#include "data/BigMessage.h"

#include "data/CVNCommon.h"
#include "widgets/BgrColor.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"
#include "widgets/WidgetFactory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace
{

constexpr int kTimeoutMs = 55000;

QString captionOf(BigMessageKind kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Error!");
    case 1:
        return QStringLiteral("Confirmation");
    case 2:
    case 4:
        return QStringLiteral("Information");
    case 3:
        return QStringLiteral("Warning!");
    default:
        return QString();
    }
}

} // namespace

TformBigMessage::TformBigMessage(QWidget* owner) : TouchDialog(owner)
{
    setObjectName(QStringLiteral("formBigMessage"));
    setTag(this, kTagDark);
    setFixedSize(483, 306);
    setFont(arialFont(19, QFont::Bold));

    labMessage = makeLabel(
        this, QStringLiteral("labMessage"), QRect(20, 17, 443, 193), arialFont(24), colorFromBgr(kSchemeWhite));
    setTag(labMessage, kTagWhiteText);
    labMessage->setWordWrap(true);

    const QColor face = colorFromBgr(kSchemeWhite);
    const QColor bevel = colorFromBgr(kSchemeSilver);
    sbOK = makeShinyButton(this, QStringLiteral("sbOK"), QStringLiteral("OK"), QRect(177, 239, 145, 55),
        arialFont(19, QFont::Bold), face, bevel);
    sbCancel = makeShinyButton(this, QStringLiteral("sbCancel"), QStringLiteral("No"), QRect(328, 239, 145, 55),
        arialFont(19, QFont::Bold), face, bevel);
    for (SmoothButton* button : { sbOK, sbCancel })
        setTextColor(button, QPalette::ButtonText, colorFromBgr(kDialogButtonTextBgr));
    connect(sbOK, &QAbstractButton::clicked, this, &TformBigMessage::sbOKClick);
    sbCancel->hide();
    // Escape answers No where the question offers it; elsewhere nothing.
    setCancelButton(sbCancel);
    connect(sbCancel, &QAbstractButton::clicked, this, &TformBigMessage::sbCancelAllClick);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kTimeoutMs);
    connect(Timer, &QTimer::timeout, this, &TformBigMessage::TimerTimer);

    // The space bar answers OK whichever control holds the focus, before that
    // control sees the key.
    qApp->installEventFilter(this);

    centerOnOwnerScreen();
    FormCreate();
}

TformBigMessage::~TformBigMessage()
{
    qApp->removeEventFilter(this);
}

void TformBigMessage::FormCreate()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(kSchemeDark));
    setPalette(pal);
    ApplyColorScheme(this);
}

void TformBigMessage::sbOKClick()
{
    FOKPressed = true;
    close();
}

void TformBigMessage::sbCancelAllClick()
{
    FOKPressed = false;
    close();
}

void TformBigMessage::TimerTimer()
{
    Timer->stop();
    close();
}

void TformBigMessage::FormKeyUp(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        sbOKClick();
}

bool TformBigMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            FormKeyUp(static_cast<QKeyEvent*>(event));
            if (!isVisible())
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowBigMessage(QWidget* owner, const QString& text, BigMessageKind kind)
{
    ModalDialog<TformBigMessage> form(owner);
    form->setWindowTitle(captionOf(kind));
    if (kind == 1) {
        form->sbCancel->show();
        form->sbOK->setText(QStringLiteral("Yes"));
    }
    if (kind == 4)
        form->Timer->start();
    form->labMessage->setText(text);
    // The owner may have gone while the dialog was up, taking the dialog along.
    if (!form.exec())
        return false;
    return form->FOKPressed;
}
