#pragma once

#include "widgets/dcTouchButton.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>

class QLabel;
class SmoothButton;

// The widgets the screens and dialogs are built from, each placed by its
// position as the screens were designed and named as the form's member.

// The near-black caption of the dialogs' buttons.
inline constexpr quint32 kDialogButtonTextBgr = 0x2C2C2C;

// Sets one colour role of widget's palette.
void setTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color);

// A label that shows its text as written. Names, versions and answers come
// from the network, files and the database, and a label left to guess would
// read markup in them ("<h1>" as a heading) and drop the line breaks around it.
QLabel* makeTextLabel(QWidget* parent, const QString& text = QString());

// A text label in font and colour.
QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry, const QFont& font, const QColor& color,
    Qt::Alignment alignment = Qt::AlignCenter);

// A keypad key with the keypads' 4-pixel border.
TdcTouchButton* makeTouchKey(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
    TtbsButtonStyle style, const QFont& font);

// A smooth button in its own default look.
SmoothButton* makeSmoothButton(
    QWidget* parent, const QString& name, const QString& caption, const QRect& geometry, const QFont& font);

// A smooth button with face and bevel colours, a 60 % shine and no focus
// rectangle, as the message box and the main screen show them.
SmoothButton* makeShinyButton(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
    const QFont& font, const QColor& face, const QColor& bevel);
