#pragma once

#include <QtGlobal>

// Another process of the computer, watched from the moment this object is
// made until it is destroyed. On Windows it holds the process open, so that
// its id cannot pass to a new process meanwhile.
class ProcessWatch
{
public:
    explicit ProcessWatch(qint64 processId);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch &) = delete;
    ProcessWatch &operator=(const ProcessWatch &) = delete;

    // Waits up to ms milliseconds (for good when negative) for the process
    // to end. True when it has ended, or was never there to watch.
    bool waitForEnd(int ms);

private:
    qint64 m_processId;
    void *m_handle = nullptr; // Windows only
};
