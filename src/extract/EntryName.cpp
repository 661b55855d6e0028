#include "extract/EntryName.h"

#include <QDir>
#include <QRegularExpression>

namespace {

bool hasForbiddenCharacter(const QString &name)
{
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || forbidden.contains(c))
            return true;
    }
    return false;
}

// Windows trims trailing dots and spaces from a name, which could turn
// ". ." or "..." into a step up and "a." into another entry's "a"; a lone
// "." names the folder itself. Device names stand for the device in any
// folder and with any extension.
bool isSafeSegment(const QString &segment)
{
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (segment.isEmpty() || segment == QLatin1String("."))
        return true;
    if (segment.endsWith(QLatin1Char('.')) || segment.endsWith(QLatin1Char(' ')))
        return false;
    return !device.match(segment).hasMatch();
}

} // namespace

namespace Tavio {

// Windows reads both "/" and "\" as separators and a leading separator as the
// root, so both are refused whichever system the archive was made on. A
// drive ("C:x") and Qt's resource prefix (":x") both contain a colon.
bool EntryName::isSafe(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (hasForbiddenCharacter(name))
        return false;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList segments = name.split(separators);
    return std::all_of(segments.cbegin(), segments.cend(), isSafeSegment);
}

// The library names must not start the destination, so a bare
// "vcruntime140.dll" without a folder is not excused.
bool EntryName::mayStayInUse(const QString &name, const QString &destination)
{
    return destination.indexOf(QLatin1String("CVNCam.dll")) > 0
           || destination.indexOf(QLatin1String("vcruntime140.dll")) > 0
           || QDir::cleanPath(name) == QLatin1String("vc_redist.x86.exe");
}

QString EntryName::key(const QString &path)
{
    return QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).toCaseFolded();
}

} // namespace Tavio
