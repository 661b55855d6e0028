#pragma once

#include <QObject>
#include <QString>

// The widget of that object name below parent, which the form guarantees;
// without a name, the only one of its type.
template<typename T>
T *child(const QObject *parent, const char *name = nullptr)
{
    T *object = name ? parent->findChild<T *>(QLatin1String(name)) : parent->findChild<T *>();
    Q_ASSERT(object);
    return object;
}
