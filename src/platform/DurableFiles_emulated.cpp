#include "platform/DurableFiles.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

bool flushFolder(const QString &localFolder)
{
    const int folder = ::open(QFile::encodeName(localFolder).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return false;
    const bool flushed = ::fsync(folder) == 0;
    ::close(folder);
    return flushed;
}

void hideEntry(const QString &localPath)
{
    Q_UNUSED(localPath);
}

// The emulated computer has one user, who is its administrator too: the
// folder is only held to be a real folder, not a link to elsewhere.
QString administratorsFolder(const QString &name, bool make)
{
    // Windows knows the folder whatever the environment says; here the
    // variable moves it, and without it it is where Windows has it.
    QString programData = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ProgramData"));
    if (programData.isEmpty())
        programData = QStringLiteral("C:\\ProgramData");
    const QString folder = QDir::cleanPath((WindowsPath(programData) / name).local());
    if ((make && !QDir().mkpath(folder)) || !QFileInfo(folder).isDir() || isLinkOrMountPoint(QFileInfo(folder)))
        return QString();
    return folder;
}

} // namespace Platform
