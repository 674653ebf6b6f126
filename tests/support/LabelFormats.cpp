#include "support/LabelFormats.h"

#include <QLabel>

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
