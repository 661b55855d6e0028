#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Keeps the debug lines written, from any thread, while it lives; other
// messages go on to the handler installed before it. Make it in initTestCase
// or later: QtTest installs its own handler when the tests start.
class DebugCapture
{
public:
    DebugCapture() { previous() = qInstallMessageHandler(handle); }
    ~DebugCapture() { qInstallMessageHandler(previous()); }

    void clear()
    {
        QMutexLocker locker(&mutex());
        lines().clear();
    }

    QStringList containing(const QString &text) const
    {
        QMutexLocker locker(&mutex());
        return lines().filter(text);
    }

    bool contains(const QString &text) const { return !containing(text).isEmpty(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg) {
            previous()(type, context, message);
            return;
        }
        QMutexLocker locker(&mutex());
        lines() << message;
    }

    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }

    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};
