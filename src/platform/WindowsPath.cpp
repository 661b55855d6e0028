/*
 * Converts, tests and joins Windows path text, with either slash accepted as a separator.
 */
#include "platform/WindowsPath.h"

#include <QDebug>
#include <QRegularExpression>

QString WindowsPath::native() const
{
    return QString(m_text).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool WindowsPath::isAbsolute() const
{
    // Needs a drive with a slash, or server and share: C:\x and \\srv\share match, C:x and \x do
    // not.
    static const QRegularExpression absolute(QStringLiteral("^([A-Za-z]:[\\\\/]|[\\\\/]{2}[^\\\\/]+[\\\\/]+[^\\\\/]+)"));
    return absolute.match(m_text).hasMatch();
}

WindowsPath WindowsPath::operator/(const QString &relative) const
{
    return WindowsPath(m_text + QLatin1Char('\\') + relative);
}

QDebug operator<<(QDebug debug, const WindowsPath &path)
{
    return debug << path.text();
}
