#include "platform/WindowsPath.h"

#include <QDebug>

QString WindowsPath::native() const
{
    return QString(m_text).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

WindowsPath WindowsPath::operator/(const QString &relative) const
{
    return WindowsPath(m_text + QLatin1Char('\\') + relative);
}

QDebug operator<<(QDebug debug, const WindowsPath &path)
{
    return debug << path.text();
}
