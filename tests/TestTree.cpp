/*
 * Creates and inspects a test's files through Platform::hostPath, so that tests name Windows paths
 * while Qt works on host ones. newSystemRoot sets the computer up and so comes before the other
 * helpers; a file or link that cannot be made ends the test process.
 */
#include "TestTree.h"

#include "platform/Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace TestTree {

std::unique_ptr<QTemporaryDir> newSystemRoot()
{
    auto root = std::make_unique<QTemporaryDir>();
    // Set before systemRoot() is called, so that the folders are laid out in the new root. The
    // variable stays set after the returned folder is deleted.
    qputenv("TAVIO_SYSTEM_ROOT", root->path().toUtf8());
    Platform::systemRoot(); // lays out the new computer's standard folders
    return root;
}

QString host(const QString &windowsPath)
{
    return Platform::hostPath(windowsPath);
}

bool exists(const QString &windowsPath)
{
    const QFileInfo info(QDir::cleanPath(host(windowsPath)));
    // exists() follows a link and is false for a dangling one, hence isSymLink().
    return info.exists() || info.isSymLink();
}

void writeFile(const QString &windowsPath, const QByteArray &content)
{
    const QString path = host(windowsPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeReadOnlyFile(const QString &windowsPath, const QByteArray &content)
{
    writeFile(windowsPath, content);
    QFile::setPermissions(host(windowsPath), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

QByteArray readFile(const QString &windowsPath)
{
    QFile file(host(windowsPath));
    // A file that cannot be opened reads like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeLink(const QString &target, const QString &linkPath)
{
    const QString path = QDir::cleanPath(host(linkPath));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::link(host(target), path))
        qFatal("cannot link %s", qPrintable(path));
}

QMap<QString, QString> snapshot(const QString &windowsPath)
{
    const QString root = QDir::cleanPath(host(windowsPath));
    QMap<QString, QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isSymLink() is asked first, because isDir() follows a link and would describe its
        // target.
        const QString kind = info.isSymLink() ? QStringLiteral("link to ") + info.symLinkTarget()
                             : info.isDir()   ? QStringLiteral("folder")
                                              : QStringLiteral("file of %1 bytes").arg(info.size());
        // The mode is Qt's permission flags in hex, not Unix octal: ReadOwner contributes 4000.
        entries.insert(QDir(root).relativeFilePath(info.filePath()),
                       kind + QStringLiteral(", mode %1").arg(int(info.permissions()), 0, 16));
    }
    return entries;
}

} // namespace TestTree
