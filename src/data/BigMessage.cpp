#include "data/BigMessage.h"

#include "widgets/BgrColor.h"
#include "data/CVNCommon.h"
#include "widgets/Fonts.h"
#include "widgets/SmoothButton.h"
#include "widgets/Tag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace
{

constexpr int TimeoutMs = 55000;

SmoothButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new SmoothButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(arialFont(19, true));
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, colorFromBgr(0x2C2C2C));
    button->setPalette(pal);
    button->setFaceColor(colorFromBgr(clSchemeWhite));
    button->setBevelColor(colorFromBgr(clSchemeSilver));
    button->setGlowPercent(60);
    button->setShowFocusRect(false);
    return button;
}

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

// Without an owner the dialog still stays above whatever window is active.
TformBigMessage::TformBigMessage(QWidget* owner)
    : KeyUpDialog(owner ? owner : QApplication::activeWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("formBigMessage"));
    setTag(this, 1);
    setFixedSize(483, 306);
    setFont(arialFont(19, true));

    labMessage = new QLabel(this);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    setTag(labMessage, 3);
    labMessage->setGeometry(20, 17, 443, 193);
    labMessage->setAlignment(Qt::AlignCenter);
    labMessage->setWordWrap(true);
    // Messages carry database errors and user input; never read them as markup.
    labMessage->setTextFormat(Qt::PlainText);
    labMessage->setFont(arialFont(24));
    QPalette pal = labMessage->palette();
    pal.setColor(QPalette::WindowText, colorFromBgr(clSchemeWhite));
    labMessage->setPalette(pal);

    sbOK = makeButton(this, "sbOK", QStringLiteral("OK"), QRect(177, 239, 145, 55));
    connect(sbOK, &QAbstractButton::clicked, this, &TformBigMessage::sbOKClick);
    sbCancel = makeButton(this, "sbCancel", QStringLiteral("No"), QRect(328, 239, 145, 55));
    sbCancel->hide();
    connect(sbCancel, &QAbstractButton::clicked, this, &TformBigMessage::sbCancelAllClick);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(TimeoutMs);
    connect(Timer, &QTimer::timeout, this, &TformBigMessage::TimerTimer);

    // The space bar answers OK whichever control holds the focus, before that
    // control sees the key.
    qApp->installEventFilter(this);

    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TformBigMessage::~TformBigMessage()
{
    qApp->removeEventFilter(this);
}

void TformBigMessage::FormCreate()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(clSchemeDark));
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
    QPointer<TformBigMessage> form = new TformBigMessage(owner);
    form->setWindowTitle(captionOf(kind));
    if (kind == 1) {
        form->sbCancel->show();
        form->sbOK->setText(QStringLiteral("Yes"));
    }
    if (kind == 4)
        form->Timer->start();
    form->labMessage->setText(text);
    form->exec();
    // The owner may have gone while the dialog was up, taking the dialog along.
    if (!form)
        return false;
    const bool result = form->FOKPressed;
    delete form;
    return result;
}
