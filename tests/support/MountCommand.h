#pragma once

#include <QString>
#include <QStringList>

// The system's mount and umount programs, for the fixtures that put real
// file systems under a test. They take administrator rights (root).
namespace MountCommand {

// Runs the program with the arguments; on failure *reason says why, in the
// program's own words.
bool run(const QString &program, const QStringList &arguments, QString *reason);

// Unmounts the mount point, lazily when something still holds it open.
void unmount(const QString &mountPoint);

} // namespace MountCommand
