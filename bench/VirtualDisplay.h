#pragma once

#include <QHash>
#include <QProcess>
#include <QRgb>
#include <QString>

#include <functional>

struct _XDisplay; // Xlib's Display; its header clashes with Qt's

// An X server of the benchmark's own (Xvfb) and a connection that watches
// every top-level window its clients make: when it is mapped and when its
// content changes (the DAMAGE extension), what its pixels are, and clicks
// into it as X input events (the XTEST extension).
//
// Times are milliseconds on the monotonic clock, the clock of QElapsedTimer
// and of Qt's "%{time boot}" message field.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    // Starts the server and connects; false with a reason when that fails.
    bool start(QString *error);
    QString name() const { return m_name; } // for DISPLAY, ":<number>"

    static double now();

    struct FirstPaint
    {
        unsigned long window = 0; // the X window id
        double mapped = 0;
        double painted = 0;
    };

    // Forgets every window seen so far; call before starting a program.
    void forgetWindows();
    // The first window made after forgetWindows() that shows content once
    // it is mapped, content being anything but black at the window's centre
    // (the server itself may fill a new window with black); a null window
    // after the timeout.
    FirstPaint waitForFirstPaint(int timeoutMs);
    // Calls condition() now and after each change of the window's content
    // until it holds; the time it first held, or a negative number after
    // the timeout.
    double waitUntil(unsigned long window, const std::function<bool()> &condition, int timeoutMs);

    QRgb pixel(unsigned long window, int x, int y);
    void click(unsigned long window, int x, int y);

private:
    // Handles the events that are there or come within the time; false
    // when none came.
    bool handleEvents(int timeoutMs);
    void handle(const union _XEvent &event);

    struct Watched
    {
        unsigned long damage = 0;
        int width = 0;
        int height = 0;
        double mapped = 0;
        double changed = 0; // latest content change after the mapping
        double painted = 0; // first change that left content at the centre
    };

    QProcess m_server;
    QString m_name;
    _XDisplay *m_display = nullptr;
    int m_damageEvent = 0;
    QHash<unsigned long, Watched> m_windows;
};
