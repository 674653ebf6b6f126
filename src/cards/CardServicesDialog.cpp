#include "cards/CardServicesDialog.h"

#include "cards/CardServices.h"
#include "widgets/BgrColor.h"
#include "widgets/ErrorHook.h"
#include "widgets/Fonts.h"
#include "widgets/ModalDialog.h"
#include "widgets/WidgetFactory.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace
{

constexpr int kSendDelayMs = 50;
constexpr quint32 kBigButtonFace = 0x464646;
// The backdrop's blend value out of 255.
constexpr int kBackdropBlend = 60;
// How often the backdrop draws the windows under it anew.
constexpr int kRedrawMs = 1000;

} // namespace

TformProcessCard::TformProcessCard(TCardTransaction& cardTrans, Look look, QWidget* owner)
    : TouchDialog(owner), m_cardTrans(cardTrans)
{
    setObjectName(QStringLiteral("formProcessCard"));
    setWindowTitle(QString());
    setFixedSize(420, 145);

    const bool big = look == Look::BigButtons;
    if (big) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, colorFromBgr(kBigButtonFace));
        pal.setColor(QPalette::WindowText, Qt::white);
        setPalette(pal);
        setAutoFillBackground(true);
    }

    labInstructions = makeTextLabel(this);
    labInstructions->setObjectName(QStringLiteral("labInstructions"));
    labInstructions->setGeometry(5, 16, 410, 33);
    labInstructions->setWordWrap(true);
    labInstructions->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labInstructions->setFont(arialFont(16, QFont::Bold));

    const int top = big ? 61 : 83;
    const int height = big ? 48 : 25;
    const auto makeButton = [&](const char* name, const char* caption, int left) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        button->setGeometry(left, top, 128, height);
        button->setAutoDefault(false);
        if (big) {
            button->setFont(arialFont(16, QFont::Bold));
            setTextColor(button, QPalette::ButtonText, Qt::black);
        }
        return button;
    };
    btnManualCard = makeButton("btnManualCard", "Enter Card Number", 7);
    btnCancel = makeButton("btnCancel", "Cancel", 278);

    TimerSend = new QTimer(this);
    TimerSend->setObjectName(QStringLiteral("TimerSend"));
    TimerSend->setInterval(kSendDelayMs);
    TimerSend->setSingleShot(true);

    connect(btnCancel, &QPushButton::clicked, this, guard(this, &TformProcessCard::btnCancelClick));
    connect(btnManualCard, &QPushButton::clicked, this, guard(this, &TformProcessCard::btnManualCardClick));
}

void TformProcessCard::setInstructions(const QString& text)
{
    labInstructions->setText(text);
}

QString TformProcessCard::instructions() const
{
    return labInstructions->text();
}

void TformProcessCard::btnCancelClick()
{
    CardService()->CancelRequest();
    reject();
}

void TformProcessCard::btnManualCardClick()
{
    FDoManualCard = true;
    CardService()->CancelRequest();
}

CardDialogBackdrop::CardDialogBackdrop(QWidget* over)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("formProcessCardBackdrop"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        setGeometry(screen->geometry());
        // Read before this window covers it.
        m_screen = screen->grabWindow(0);
    }
    if (m_screen.isNull()) {
        setWindowOpacity(kBackdropBlend / 255.0);
    } else {
        m_shown = m_screen;
        for (QWidget* window = over ? over->window() : nullptr; window;
             window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
            m_under.prepend(window);
        m_redraw.setInterval(kRedrawMs);
        connect(&m_redraw, &QTimer::timeout, this, &CardDialogBackdrop::redraw);
        m_redraw.start();
    }
    standOver(this, over ? over->window() : nullptr);
}

void CardDialogBackdrop::redraw()
{
    m_shown = m_screen;
    QPainter painter(&m_shown);
    for (QWidget* window : std::as_const(m_under)) {
        if (window && window->isVisible())
            painter.drawPixmap(window->geometry().topLeft() - geometry().topLeft(), window->grab());
    }
    painter.end();
    update();
}

void CardDialogBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_shown.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawPixmap(rect(), m_shown);
    painter.fillRect(rect(), QColor(0, 0, 0, kBackdropBlend));
}
