#include "support/LabelFormats.h"

#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

QStringList labelsReadingMarkup(const QWidget* root)
{
    QList<const QLabel*> labels;
    if (const auto* self = qobject_cast<const QLabel*>(root))
        labels << self;
    for (const QLabel* label : root->findChildren<const QLabel*>())
        labels << label;
    QStringList names;
    for (const QLabel* label : labels) {
        if (label->textFormat() != Qt::PlainText)
            names << (label->objectName().isEmpty() ? QString::fromLatin1(label->metaObject()->className())
                                                    : label->objectName());
    }
    return names;
}

QString messageShownAsWritten(const QMessageBox* box)
{
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // The label Qt's message box shows its text in.
    const auto* label = box->findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        ADD_FAILURE() << "the message box has no text label";
        return QString();
    }
    EXPECT_EQ(labelsReadingMarkup(label), QStringList());
    return label->text();
}
