#include "widgets/WidgetFactory.h"

#include "widgets/SmoothButton.h"

#include <QLabel>

namespace
{

constexpr int kKeyBorderWidth = 4;
constexpr int kShinePercent = 60;

} // namespace

void setTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(role, color);
    widget->setPalette(pal);
}

QLabel* makeTextLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry, const QFont& font, const QColor& color,
    Qt::Alignment alignment)
{
    QLabel* label = makeTextLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(alignment);
    setTextColor(label, QPalette::WindowText, color);
    return label;
}

TdcTouchButton* makeTouchKey(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
    TtbsButtonStyle style, const QFont& font)
{
    auto* key = new TdcTouchButton(parent);
    key->setObjectName(name);
    key->setCaption(caption);
    key->setGeometry(geometry);
    key->setFont(font);
    key->setBorderWidth(kKeyBorderWidth);
    key->setButtonStyle(style);
    return key;
}

SmoothButton* makeSmoothButton(
    QWidget* parent, const QString& name, const QString& caption, const QRect& geometry, const QFont& font)
{
    auto* button = new SmoothButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(font);
    return button;
}

SmoothButton* makeShinyButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
    const QFont& font, const QColor& face, const QColor& bevel)
{
    SmoothButton* button = makeSmoothButton(parent, name, caption, geometry, font);
    button->setFaceColor(face);
    button->setBevelColor(bevel);
    button->setGlowPercent(kShinePercent);
    button->setShowFocusRect(false);
    return button;
}
