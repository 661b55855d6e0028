#include "removal/UnInstall.h"

#include "log/Log.h"
#include "removal/DeleteDirectoryThread.h"

UnInstall::UnInstall(std::function<void(bool)> statusCallback)
    : m_deleteThread(new DeleteDirectoryThread)
    , m_statusCallback(std::move(statusCallback))
{
    // Direct: the result reaches the callback inside doTheDeleteAction, on
    // the thread that runs the removal.
    connect(m_deleteThread, &DeleteDirectoryThread::delStatusSignal, this,
            [this](bool status) {
                DEBUG_LINE << status;
                if (m_statusCallback)
                    m_statusCallback(status);
            },
            Qt::DirectConnection);
}

UnInstall::~UnInstall()
{
    delete m_deleteThread;
}

DeleteDirectoryThread *UnInstall::deleteThread() const
{
    return m_deleteThread;
}
