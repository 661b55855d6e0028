#include "platform/Platform.h"

#include <QProcess>

// What both computers do alike.

namespace Platform {

void setUpProgram(QProcess &process, const WindowsPath &program, const QStringList &arguments,
                  const WindowsPath &workingFolder)
{
    // A bare name stays bare and is looked up the system's way.
    process.setProgram(program.local());
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder.local());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

} // namespace Platform
