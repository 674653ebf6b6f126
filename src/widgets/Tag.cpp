#include "widgets/Tag.h"

#include <QObject>
#include <QVariant>

namespace
{
constexpr char kTagProperty[] = "cvnTag";
}

void setTag(QObject* object, int tag)
{
    object->setProperty(kTagProperty, tag);
}

int tagOf(const QObject* object)
{
    return object->property(kTagProperty).toInt();
}
