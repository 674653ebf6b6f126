#include "widgets/Tag.h"

#include <QObject>
#include <QVariant>

namespace
{
constexpr char TagProperty[] = "cvnTag";
}

void setTag(QObject* object, int tag)
{
    object->setProperty(TagProperty, tag);
}

int tagOf(const QObject* object)
{
    return object->property(TagProperty).toInt();
}
