#pragma once

#include <QSharedMemory>

// Whether the installed product runs: it holds a shared-memory segment under
// its name while it does, so one that cannot be created means it runs. The
// probe's own segment is held while the probe lives, so that a product
// started meanwhile sees an installer at work; it is released with the probe.
class RunningProbe
{
public:
    RunningProbe();

    bool productRuns() const { return !m_created; }

private:
    QSharedMemory m_segment;
    bool m_created = false;
};
