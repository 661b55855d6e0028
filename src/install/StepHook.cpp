/*
 * Counts the step boundaries the whole program reaches, and ends or holds it at the one the
 * environment names.
 */
#include "install/StepHook.h"

#include "log/Log.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtGlobal>

#include <cstdlib>

void StepHook::reached(const char *step)
{
    static const QByteArray endAt = qgetenv("TAVIO_END_AT_STEP");
    static QAtomicInt count;
    // Atomic, so that boundaries reached on different threads get different numbers.
    const int number = ++count;
    DEBUG_LINE << number << step;
    // Compared as decimal text: "3" ends the program at the third boundary reached, whatever its
    // name.
    if (!endAt.isEmpty() && (endAt == QByteArray::number(number) || endAt == step))
        std::_Exit(EndedCode);
    static const QByteArray holdAt = qgetenv("TAVIO_HOLD_AT_STEP");
    if (!holdAt.isEmpty() && holdAt == step)
        hold(QFile::decodeName(qgetenv("TAVIO_HOLD_FILE")));
}

void StepHook::hold(const QString &file)
{
    QFile held(file + QStringLiteral(".held"));
    if (file.isEmpty() || !held.open(QIODevice::WriteOnly))
        return;
    held.close();
    while (!QFileInfo::exists(file))
        QThread::msleep(20);
}
