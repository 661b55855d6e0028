/*
 * Stacks two mounts, a bind of the path onto itself and a read-only remount of that bind, and
 * takes the first away when the second fails.
 */
#include "ReadOnlyBind.h"

#include "MountCommand.h"

ReadOnlyBind::ReadOnlyBind(const QString &localPath)
    : m_path(localPath)
{
    if (!MountCommand::run(QStringLiteral("mount"), { QStringLiteral("--bind"), m_path, m_path }, &m_reason)) {
        m_reason = QStringLiteral("cannot bind a file read-only, which needs root: ") + m_reason;
        return;
    }
    m_bound = true;
    if (!MountCommand::run(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), m_path },
                           &m_reason)) {
        // m_bound is already true, so this unmounts the still writable bind.
        release();
        m_reason = QStringLiteral("cannot make a binding read-only: ") + m_reason;
    }
}

ReadOnlyBind::~ReadOnlyBind()
{
    release();
}

void ReadOnlyBind::release()
{
    if (m_bound)
        MountCommand::unmount(m_path);
    m_bound = false;
}
