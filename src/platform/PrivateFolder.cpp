/*
 * Creates the folder and holds it open; the destructor lets go first, then removes the tree at
 * once or, when marked in use, entry by entry.
 */
#include "platform/PrivateFolder.h"

#include "platform/RunningProgram.h"

#include <QDir>

PrivateFolder::PrivateFolder(const QString &prefix)
    : m_path(Platform::makePrivateFolder(prefix))
{
    if (!m_path.isEmpty())
        m_opened = OpenFolder::open(m_path);
}

PrivateFolder::~PrivateFolder()
{
    if (m_path.isEmpty())
        return;
    // Windows removes a folder only once nothing holds it open.
    m_opened = OpenFolder();
    if (!m_inUse) {
        QDir(m_path).removeRecursively();
        return;
    }
    const QDir folder(m_path);
    // Files go before the folder, which can be removed only when empty.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        Platform::removeNowOrAtRestart(folder.filePath(name));
    Platform::removeNowOrAtRestart(m_path);
}
