#pragma once

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// What lnkinfo (liblnk-utils), a reader written apart from this program,
// reads from the link at a Windows-form path, the way Windows' shell would.
// On Windows the shell itself reads it, through QFileInfo, which tells the
// target only; the Windows lane reads the working folders with lnkinfo from
// outside.
struct ShortcutInfo
{
    QString target;
    QString workingFolder;
    bool workingFolderRead = true;
    QString error; // empty when the link could be read
};

inline ShortcutInfo readShortcut(const QString &linkPath)
{
    ShortcutInfo info;
    if (!Platform::isEmulated()) {
        const QFileInfo link(linkPath);
        info.target = QDir::toNativeSeparators(link.symLinkTarget());
        info.workingFolderRead = false;
        if (info.target.isEmpty())
            info.error = QStringLiteral("the shell cannot read %1").arg(linkPath);
        return info;
    }
    const QString lnkinfo = QStandardPaths::findExecutable(QStringLiteral("lnkinfo"));
    if (lnkinfo.isEmpty()) {
        info.error = QStringLiteral("lnkinfo is missing; scripts/setup installs it (liblnk-utils)");
        return info;
    }
    QProcess process;
    process.start(lnkinfo, QStringList{ WindowsPath(linkPath).local() });
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        info.error = QStringLiteral("lnkinfo cannot read %1: %2")
                         .arg(linkPath, QString::fromLocal8Bit(process.readAllStandardError()));
        return info;
    }

    // Lines such as "\tLocal path\t\t\t: D:\Apps\x.exe"
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int colon = line.indexOf(QStringLiteral(": "));
        const QString field = line.left(colon).trimmed();
        if (field == QLatin1String("Local path"))
            info.target = line.mid(colon + 2);
        else if (field == QLatin1String("Working directory"))
            info.workingFolder = line.mid(colon + 2);
    }
    return info;
}
