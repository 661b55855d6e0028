#include "SmallVolume.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

SmallVolume::SmallVolume(qint64 bytes)
{
    if (!m_folder.isValid()) {
        m_reason = QStringLiteral("no temporary folder to mount a small file system at");
        return;
    }
    const QString options = QStringLiteral("size=%1,mode=0755").arg(bytes);
    m_mounted = mountCommand(QStringLiteral("mount"), { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        options, QStringLiteral("tmpfs"), path() });
    if (!m_mounted)
        m_reason = QStringLiteral("cannot mount a small file system, which needs root: ") + m_reason;
}

SmallVolume::~SmallVolume()
{
    if (m_mounted && !mountCommand(QStringLiteral("umount"), { path() }))
        mountCommand(QStringLiteral("umount"), { QStringLiteral("-l"), path() });
}

bool SmallVolume::fill(const QString &name)
{
    QFile filler(filePath(name));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(64 * 1024, '\0');
    for (qint64 written = block.size(); written > 0;)
        written = filler.write(block);
    return filler.error() == QFileDevice::ResourceError;
}

bool SmallVolume::remountReadOnly()
{
    return mountCommand(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,ro"), path() });
}

bool SmallVolume::remountWritable()
{
    return mountCommand(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,rw"), path() });
}

bool SmallVolume::mountCommand(const QString &program, const QStringList &arguments)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        m_reason = QStringLiteral("no %1 program").arg(program);
        return false;
    }
    QProcess process;
    process.start(found, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}
