#include "platform/ProcessWatch.h"

#include <windows.h>

// A process that cannot be opened has ended already (or never was).
ProcessWatch::ProcessWatch(qint64 processId)
    : m_processId(processId)
    , m_handle(OpenProcess(SYNCHRONIZE, FALSE, DWORD(processId)))
{
}

ProcessWatch::~ProcessWatch()
{
    if (m_handle)
        CloseHandle(m_handle);
}

bool ProcessWatch::waitForEnd(int ms)
{
    return !m_handle || WaitForSingleObject(m_handle, ms < 0 ? INFINITE : DWORD(ms)) == WAIT_OBJECT_0;
}
