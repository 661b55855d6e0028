#include "platform/OpenFolder.h"

#include "platform/NewFile.h"

#include <QDir>
#include <QMutex>

namespace {

QMutex interludeLock;
OpenFolder::Interlude currentInterlude;

} // namespace

OpenFolder::OpenFolder(std::shared_ptr<Handle> handle, const QString &path)
    : m_handle(std::move(handle))
    , m_path(path)
{
}

OpenFolder OpenFolder::open(const QString &localPath)
{
    return openLevels(localPath, nullptr);
}

OpenFolder OpenFolder::make(const QString &localPath, const std::function<void(const QString &)> &made)
{
    return openLevels(localPath, &made);
}

// From the start, which nobody but an administrator can change, one level at
// a time; a level that cannot be opened ends the way, and the folder
// returned is not open then (its linkInTheWay() and errorText() say why).
OpenFolder OpenFolder::openLevels(const QString &localPath, const std::function<void(const QString &)> *made)
{
    QStringList levels;
    OpenFolder folder = openStart(QDir::cleanPath(localPath), &levels);
    for (const QString &level : qAsConst(levels)) {
        if (!folder.isOpen())
            break;
        const bool make = made && folder.status(level).kind == Kind::Missing;
        if (make && *made)
            (*made)(folder.filePath(level));
        folder = folder.child(level, make, nullptr);
    }
    return folder;
}

OpenFolder OpenFolder::folder(const QString &name) const
{
    return child(name, false, nullptr);
}

OpenFolder OpenFolder::makeFolder(const QString &name, bool *created) const
{
    return child(name, true, created);
}

OpenFolder OpenFolder::folderAt(const QString &relativePath) const
{
    OpenFolder folder = *this;
    for (const QString &level : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!folder.isOpen())
            break;
        folder = folder.folder(level);
    }
    return folder;
}

QByteArray OpenFolder::readAll(const QString &name, qint64 maxSize) const
{
    QByteArray contents;
    const bool read = this->read(name, [&contents](const char *data, qint64 count) {
        contents.append(data, int(count));
        return true;
    }, maxSize);
    return read ? contents : QByteArray();
}

bool OpenFolder::copy(const QString &name, const OpenFolder &to, const QString &newName) const
{
    m_errorText.clear();
    m_error = QFileDevice::NoError;
    NewFile copy(to, newName);
    const auto write = [&copy](const char *data, qint64 count) { return copy.write(data, count); };
    if (copy.open() && read(name, write) && copy.commit())
        return true;
    if (copy.error() != QFileDevice::NoError) {
        m_errorText = copy.errorText();
        m_error = copy.error();
    }
    return false;
}

void OpenFolder::setInterlude(const Interlude &interlude)
{
    QMutexLocker locker(&interludeLock);
    currentInterlude = interlude;
}

void OpenFolder::interlude(Act act, const QString &name) const
{
    Interlude call;
    {
        QMutexLocker locker(&interludeLock);
        call = currentInterlude;
    }
    if (call)
        call(m_path, act, name);
}
