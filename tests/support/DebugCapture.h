#pragma once

#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <mutex>

// The one way the tests listen to Qt's messages: keeps the debug lines
// written, from any thread, while it lives; other messages go on to the
// handler installed before it. An observer, when given, sees each debug line
// first, on the thread that writes it. One capture at a time; make it in
// initTestCase or later, as QtTest installs its own handler when the tests
// start.
class DebugCapture
{
public:
    using Observer = std::function<void(const QString &line)>;

    explicit DebugCapture(Observer observer = {})
    {
        Q_ASSERT(!state().active);
        state().active = true;
        state().observer = std::move(observer);
        state().previous = qInstallMessageHandler(handle);
    }

    ~DebugCapture()
    {
        qInstallMessageHandler(state().previous);
        std::lock_guard<std::mutex> locker(state().mutex);
        state().lines.clear();
        state().observer = {};
        state().active = false;
    }

    void clear()
    {
        std::lock_guard<std::mutex> locker(state().mutex);
        state().lines.clear();
    }

    QStringList lines() const
    {
        std::lock_guard<std::mutex> locker(state().mutex);
        return state().lines;
    }

    QStringList containing(const QString &text) const { return lines().filter(text); }
    bool contains(const QString &text) const { return !containing(text).isEmpty(); }

private:
    struct State
    {
        std::mutex mutex;
        QStringList lines;
        Observer observer;
        QtMessageHandler previous = nullptr;
        bool active = false;
    };

    static State &state()
    {
        static State instance;
        return instance;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg) {
            state().previous(type, context, message);
            return;
        }
        if (state().observer)
            state().observer(message);
        std::lock_guard<std::mutex> locker(state().mutex);
        state().lines << message;
    }
};
