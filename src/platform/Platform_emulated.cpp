#include "platform/Platform.h"

#include <QDir>
#include <QRegularExpression>
#include <QSharedMemory>
#include <QStandardPaths>

namespace {

QString userName()
{
    const QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? QStringLiteral("User") : name;
}

void layOutSystemRoot(const QString &root)
{
    const QString user = userName();
    const QStringList folders = {
        QStringLiteral("c/Windows/Fonts"),
        QStringLiteral("c/ProgramData/Microsoft/Windows/Start Menu/Programs"),
        QStringLiteral("c/Program Files (x86)/Common Files"),
        QStringLiteral("c/Users/%1/Desktop").arg(user),
        QStringLiteral("c/Users/%1/AppData/Roaming").arg(user),
        QStringLiteral("c/Users/%1/AppData/Local").arg(user),
    };
    for (const QString &folder : folders)
        QDir(root).mkpath(folder);
}

} // namespace

namespace Platform {

QString systemRoot()
{
    QString root = qEnvironmentVariable("TAVIO_SYSTEM_ROOT");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QStringLiteral("/TavioInstall/system");
    root = QDir::cleanPath(QDir(root).absolutePath());
    // Laid out once per process and root; cheap enough to check again when a
    // test points the root elsewhere.
    static QString preparedRoot;
    if (preparedRoot != root) {
        layOutSystemRoot(root);
        preparedRoot = root;
    }
    return root;
}

QString hostPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):(?=/|$)"));
    const QRegularExpressionMatch m = drive.match(p);
    if (m.hasMatch())
        p = systemRoot() + QLatin1Char('/') + m.captured(1).toLower() + p.mid(2);
    return p;
}

void prepareEnvironment()
{
    const QString user = userName();
    const struct { const char *name; QString value; } defaults[] = {
        { "APPDATA", QStringLiteral("C:\\Users\\%1\\AppData\\Roaming").arg(user) },
        { "CommonProgramFiles", QStringLiteral("C:\\Program Files (x86)\\Common Files") },
        { "HOMEDRIVE", QStringLiteral("C:") },
        { "HOMEPATH", QStringLiteral("\\Users\\%1").arg(user) },
    };
    for (const auto &d : defaults) {
        if (!qEnvironmentVariableIsSet(d.name))
            qputenv(d.name, d.value.toUtf8());
    }
    systemRoot();
}

bool createShortcut(const QString &linkPath, const QString &targetPath)
{
    Q_UNUSED(linkPath);
    Q_UNUSED(targetPath);
    return false; // TODO: MS-SHLLINK writer
}

void releaseStaleSharedMemory(const QString &key)
{
    // A System V segment outlives a holder that was killed. Attaching and
    // detaching removes it when nobody else is attached; a live holder keeps it.
    QSharedMemory probe(key);
    if (probe.attach())
        probe.detach();
}

void announceFont(const QString &fontPath)
{
    Q_UNUSED(fontPath);
}

} // namespace Platform
