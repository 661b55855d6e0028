#include "extract/TargetFolder.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

} // namespace

namespace Tavio {

TargetFolder::TargetFolder(const QString &path, const Announce &announce)
    : m_path(QDir::cleanPath(QDir(path).absolutePath()))
    , m_announce(announce)
{
}

QString TargetFolder::linkOnTheWay(const QString &folder) const
{
    QString known = folder;
    while (known.size() > m_path.size() && !m_known.contains(known))
        known = parentOf(known);
    return known == folder ? QString() : Platform::linkBelow(known, folder);
}

bool TargetFolder::make(const QString &folder, int entry)
{
    for (const QString &path : missingOnTheWay(folder)) {
        m_announce(path, true);
        if (QDir().mkdir(path)) {
            m_created.append({ path, entry });
            continue;
        }
        // Read at once: the next file call may change it.
        const QString error = qt_error_string();
        if (!QFileInfo(path).isDir()) {
            m_errorText = error;
            return false;
        }
    }
    remember(folder);
    return true;
}

QStringList TargetFolder::missingOnTheWay(const QString &folder) const
{
    QStringList missing;
    for (QString path = folder; !m_known.contains(path) && !QFileInfo(path).isDir(); path = parentOf(path)) {
        missing.prepend(path);
        if (parentOf(path) == path)
            break;
    }
    return missing;
}

void TargetFolder::remember(const QString &folder)
{
    for (QString path = folder; path.size() > m_path.size() && !m_known.contains(path); path = parentOf(path))
        m_known.insert(path);
}

QStringList TargetFolder::created() const
{
    QStringList paths;
    for (const Created &folder : m_created)
        paths << folder.path;
    return paths;
}

void TargetFolder::removeCreatedAfter(int entry)
{
    for (int i = m_created.size() - 1; i >= 0; --i) {
        if (m_created.at(i).entry > entry && QDir().rmdir(m_created.at(i).path))
            m_created.remove(i);
    }
}

} // namespace Tavio
