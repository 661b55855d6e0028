#include "options/InstallPathRule.h"

#include <QRegularExpression>
#include <QStringList>

#include <quazip.h>

namespace {

// Characters, the terminating null among them: the longest path that
// programs without long-path support can open has 259.
constexpr int MaxPath = 260;

// A path the way Windows reads it: what it starts from, and the names of
// the folders below that.
struct Parts
{
    // "D:\" or "\\server\share\" for a full path; "", "\" or "D:" for one
    // that depends on the working folder or a drive's current folder.
    QString root;
    bool share = false;
    QString server;
    QString shareName;
    // Without the empty names of repeated or trailing separators and
    // without ".", which names the folder itself.
    QStringList names;
};

Parts split(const QString &path)
{
    const QString text = QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    Parts parts;
    QString below;
    if (text.startsWith(QLatin1String("\\\\"))) {
        const QStringList shareParts = text.mid(2).split(QLatin1Char('\\'));
        parts.share = true;
        parts.server = shareParts.value(0);
        parts.shareName = shareParts.value(1);
        parts.root = QStringLiteral("\\\\") + parts.server + QLatin1Char('\\') + parts.shareName + QLatin1Char('\\');
        below = shareParts.mid(2).join(QLatin1Char('\\'));
    } else {
        static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:\\\\?"));
        const QRegularExpressionMatch match = drive.match(text);
        const int rootLength = match.hasMatch() ? match.capturedLength() : text.startsWith(QLatin1Char('\\')) ? 1 : 0;
        parts.root = text.left(rootLength);
        below = text.mid(rootLength);
    }
    for (const QString &name : below.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        if (name != QLatin1String("."))
            parts.names << name;
    }
    return parts;
}

QString normalized(const Parts &parts)
{
    return parts.root + parts.names.join(QLatin1Char('\\'));
}

// A name that Windows keeps as it is written and that names no device.
bool isValidName(const QString &name)
{
    static const QRegularExpression invalidCharacter(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1f]"));
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !name.isEmpty() && !name.contains(invalidCharacter) && !name.endsWith(QLatin1Char('.'))
           && !name.endsWith(QLatin1Char(' ')) && !device.match(name).hasMatch();
}

// Starts from a drive's top folder or from a share, whatever the working
// folder or a drive's current folder is.
bool isFull(const Parts &parts)
{
    if (parts.share)
        return isValidName(parts.server) && isValidName(parts.shareName);
    return parts.root.size() == 3;
}

// Of the archive's entries, files and folders alike, relative to the folder
// it is extracted into; 0 when it cannot be read.
int longestEntryName(const QString &archivePath)
{
    QuaZip archive(archivePath);
    if (!archive.open(QuaZip::mdUnzip))
        return 0;
    int longest = 0;
    for (const QString &name : archive.getFileNameList()) {
        const bool folder = name.endsWith(QLatin1Char('/'));
        longest = qMax(longest, name.size() - (folder ? 1 : 0));
    }
    return longest;
}

} // namespace

InstallPathRule::InstallPathRule(int longestEntryName)
    : m_longestEntryName(longestEntryName)
{
}

InstallPathRule InstallPathRule::forPayload()
{
    // The payload the install worker extracts.
    static const int longest = longestEntryName(QStringLiteral(":/ReleaseBin/Tavio.zip"));
    return InstallPathRule(longest);
}

bool InstallPathRule::accepts(const QString &folder) const
{
    const Parts parts = split(folder);
    if (!isFull(parts) || parts.names.isEmpty())
        return false;
    for (const QString &name : parts.names) {
        if (!isValidName(name))
            return false;
    }
    // The folder as Windows resolves it, a backslash, the deepest entry.
    return normalized(parts).size() + 1 + m_longestEntryName < MaxPath;
}

bool InstallPathRule::sameFolder(const QString &one, const QString &other)
{
    return normalized(split(one)).compare(normalized(split(other)), Qt::CaseInsensitive) == 0;
}
