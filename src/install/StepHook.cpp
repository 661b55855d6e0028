#include "install/StepHook.h"

#include "log/Log.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>

void StepHook::reached(const char *step)
{
    static const QByteArray endAt = qgetenv("TAVIO_END_AT_STEP");
    static QAtomicInt count;
    const int number = ++count;
    DEBUG_LINE << number << step;
    if (!endAt.isEmpty() && (endAt == QByteArray::number(number) || endAt == step))
        std::_Exit(EndedCode);
}
