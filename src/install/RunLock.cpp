#include "install/RunLock.h"

#include "globalinclude.h"
#include "install/TransactionRecord.h"
#include "platform/DurableFiles.h"

#include <QDir>

RunLock::RunLock() = default;

RunLock::~RunLock()
{
    if (!m_file || !m_file->isLocked())
        return;
    m_file->unlock();
    QDir().rmdir(m_folder);
}

bool RunLock::tryLock()
{
    return take(0);
}

void RunLock::lock()
{
    take(-1);
}

// Another program that lets go of the lock may remove the folder just
// before this one puts its lock there: the folder is then made again.
bool RunLock::take(int wait)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString folder = Platform::administratorsFolder(TransactionRecord::Folder, true);
        if (folder.isEmpty())
            return true;
        m_folder = folder;
        m_file = std::make_unique<QLockFile>(folder + QLatin1Char('/') + Product::Name + QStringLiteral(".lock"));
        // Never taken for left over by its age: only once its program has ended.
        m_file->setStaleLockTime(0);
        if (m_file->tryLock(wait))
            return true;
        if (m_file->error() == QLockFile::LockFailedError)
            return false;
    }
    return true;
}
