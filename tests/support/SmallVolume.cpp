/*
 * Mounts a tmpfs of the given size, fills it or switches it between read-only and writable, and
 * unmounts it at the end; mount() and remount() leave the cause of a failure in m_reason.
 */
#include "SmallVolume.h"

#include "MountCommand.h"

#include <QFile>

SmallVolume::SmallVolume(qint64 bytes)
    : m_path(m_folder.path())
{
    if (!m_folder.isValid()) {
        m_reason = QStringLiteral("no temporary folder to mount a small file system at");
        return;
    }
    mount(bytes);
}

SmallVolume::SmallVolume(qint64 bytes, const QString &mountPoint)
    : m_path(mountPoint)
{
    mount(bytes);
}

SmallVolume::~SmallVolume()
{
    // Unmounting comes before the members go, as m_folder cannot remove a folder that is still a
    // mount point.
    if (m_mounted)
        MountCommand::unmount(path());
}

void SmallVolume::mount(qint64 bytes)
{
    const QString options = QStringLiteral("size=%1,mode=0755").arg(bytes);
    m_mounted = MountCommand::run(QStringLiteral("mount"),
                                  { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                    QStringLiteral("tmpfs"), path() },
                                  &m_reason);
    if (!m_mounted)
        m_reason = QStringLiteral("cannot mount a small file system, which needs root: ") + m_reason;
}

bool SmallVolume::fill(const QString &name)
{
    QFile filler(filePath(name));
    // Unbuffered, so that a full disk shows at the write itself and not at a later flush.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(64 * 1024, '\0');
    // A short write goes on with the next block; only 0 or -1 ends the loop. ResourceError is
    // QFile's word for a full disk, so another write error returns false.
    for (qint64 written = block.size(); written > 0;)
        written = filler.write(block);
    return filler.error() == QFileDevice::ResourceError;
}

bool SmallVolume::remountReadOnly()
{
    return remount(QStringLiteral("remount,ro"));
}

bool SmallVolume::remountWritable()
{
    return remount(QStringLiteral("remount,rw"));
}

bool SmallVolume::remount(const QString &options)
{
    return MountCommand::run(QStringLiteral("mount"), { QStringLiteral("-o"), options, path() }, &m_reason);
}
