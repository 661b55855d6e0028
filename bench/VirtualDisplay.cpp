/*
 * Runs a private X server and times what its clients' windows do, from the events on one Xlib
 * connection. start() has to succeed first, since the waits, pixel() and click() all use that
 * connection. Events pass through handleEvents() to handle(), which keeps times and sizes by
 * window id in m_windows; the waiting functions pump events themselves and read those records.
 * Nothing is recorded between such calls, so an event that arrives then gets the time at which it
 * is handled.
 */
#include "VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <time.h>

namespace {

// A window may be gone before a request about it arrives (the programs are
// killed between rounds); Xlib's default handler would end the benchmark.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

VirtualDisplay::VirtualDisplay() = default;

VirtualDisplay::~VirtualDisplay()
{
    // The connection closes before the server is killed, because Xlib ends the whole process when
    // it finds its server gone.
    if (m_display)
        XCloseDisplay(m_display);
    m_server.kill();
    m_server.waitForFinished();
}

double VirtualDisplay::now()
{
    // QElapsedTimer's clock, with more than its milliseconds.
    timespec time = {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    // 12 s and 345678900 ns give 12345.6789 ms.
    return time.tv_sec * 1e3 + time.tv_nsec / 1e6;
}

bool VirtualDisplay::start(QString *error)
{
    // Xvfb picks a free display number and writes it once it takes clients.
    m_server.start(QStringLiteral("Xvfb"), { QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp") });
    if (!m_server.waitForStarted(10000) || !m_server.waitForReadyRead(10000)) {
        *error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return false;
    }
    // The server's line ends in a newline, which must go: "99\n" becomes ":99".
    m_name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
    m_display = XOpenDisplay(m_name.toLatin1().constData());
    int damageError = 0;
    if (!m_display || !XDamageQueryExtension(m_display, &m_damageEvent, &damageError)) {
        *error = QStringLiteral("no connection to %1 or no DAMAGE extension there").arg(m_name);
        return false;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    // The round trip makes sure the server has the event selection before start() returns, so no
    // program started afterwards can create a window unnoticed.
    XSync(m_display, False);
    return true;
}

void VirtualDisplay::forgetWindows()
{
    // Events already waiting are handled first; left in the queue, they would bring old windows
    // back after the clearing.
    handleEvents(0);
    m_windows.clear();
}

VirtualDisplay::FirstPaint VirtualDisplay::waitForFirstPaint(int timeoutMs)
{
    const double deadline = now() + timeoutMs;
    for (;;) {
        for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
            if (it->painted > 0)
                return { it.key(), it->mapped, it->painted };
        }
        const double left = deadline - now();
        if (left <= 0)
            return {};
        // Rounded up, since 0.4 ms would become a poll of 0 ms and the loop would spin until the
        // deadline.
        handleEvents(int(left) + 1);
    }
}

double VirtualDisplay::waitUntil(unsigned long window, const std::function<bool()> &condition, int timeoutMs)
{
    const double deadline = now() + timeoutMs;
    for (;;) {
        if (condition())
            return now();
        // Reading this after the condition loses no change: one that arrives while the condition
        // fetches pixels stays in Xlib's queue, and the time moves only once handleEvents() takes
        // it out.
        const double before = m_windows.value(window).changed;
        while (m_windows.value(window).changed == before) {
            const double left = deadline - now();
            if (left <= 0)
                return -1;
            handleEvents(int(left) + 1);
        }
    }
}

bool VirtualDisplay::handleEvents(int timeoutMs)
{
    // Xlib may have read events into its own queue already, and poll() on the socket would not see
    // those. XPending also sends buffered requests.
    if (!XPending(m_display)) {
        pollfd connection = { ConnectionNumber(m_display), POLLIN, 0 };
        if (poll(&connection, 1, timeoutMs) <= 0)
            return false;
    }
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        handle(event);
    }
    return true;
}

void VirtualDisplay::handle(const XEvent &event)
{
    const double at = now();
    if (event.type == CreateNotify && !event.xcreatewindow.override_redirect) {
        // Watched before the program can map it and draw into it.
        Watched &watched = m_windows[event.xcreatewindow.window];
        watched.damage = XDamageCreate(m_display, event.xcreatewindow.window, XDamageReportNonEmpty);
        watched.width = event.xcreatewindow.width;
        watched.height = event.xcreatewindow.height;
    } else if (event.type == ConfigureNotify && m_windows.contains(event.xconfigure.window)) {
        m_windows[event.xconfigure.window].width = event.xconfigure.width;
        m_windows[event.xconfigure.window].height = event.xconfigure.height;
    } else if (event.type == MapNotify && m_windows.contains(event.xmap.window)) {
        m_windows[event.xmap.window].mapped = at;
    } else if (event.type == m_damageEvent + XDamageNotify) {
        const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
        auto it = m_windows.find(damage.drawable);
        if (it == m_windows.end())
            return;
        // Taken back, so that the next change reports again.
        XDamageSubtract(m_display, damage.damage, None, None);
        // Damage before the mapping does not count, but it had to be taken back all the same, or
        // later drawing would raise no event.
        if (it->mapped <= 0)
            return;
        it->changed = at;
        if (it->painted <= 0 && pixel(damage.drawable, it->width / 2, it->height / 2) != qRgb(0, 0, 0))
            it->painted = at;
    }
}

QRgb VirtualDisplay::pixel(unsigned long window, int x, int y)
{
    XImage *image = XGetImage(m_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // The masks keep eight bits per channel and drop anything above the colour: 0xC81E28 gives red
    // 200, green 30, blue 40.
    return qRgb(int(value >> 16) & 0xff, int(value >> 8) & 0xff, int(value) & 0xff);
}

void VirtualDisplay::click(unsigned long window, int x, int y)
{
    Window child = 0;
    int screenX = 0;
    int screenY = 0;
    // XTEST moves the pointer in screen coordinates: with the window's corner at (255, 257), the
    // point (385, 403) becomes (640, 660).
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &screenX, &screenY, &child);
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), screenX, screenY, CurrentTime);
    XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
    XFlush(m_display);
}
