#include "platform/ProcessWatch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace {

// A process that has ended but that its parent has not yet reaped (a zombie)
// still answers kill(); /proc tells it apart.
bool hasEnded(qint64 processId)
{
    if (processId <= 0 || (::kill(pid_t(processId), 0) != 0 && errno == ESRCH))
        return true;
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    const int state = line.lastIndexOf(')') + 2; // the name in parentheses may hold anything
    return state > 1 && state < line.size() && (line.at(state) == 'Z' || line.at(state) == 'X');
}

} // namespace

ProcessWatch::ProcessWatch(qint64 processId)
    : m_processId(processId)
{
}

ProcessWatch::~ProcessWatch() = default;

bool ProcessWatch::waitForEnd(int ms)
{
    const QDeadlineTimer deadline(ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(ms));
    while (!hasEnded(m_processId)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
