#include "install/FontFile.h"

#include <QDataStream>
#include <QFile>

namespace {

constexpr quint32 NameTableTag = 0x6e616d65; // "name"
constexpr quint32 TrueTypeVersion = 0x00010000;
constexpr quint32 AppleTrueTypeVersion = 0x74727565; // "true"
constexpr quint32 OpenTypeVersion = 0x4f54544f;      // "OTTO", outlines in CFF
constexpr quint16 FullNameId = 4;
constexpr quint16 UnicodePlatform = 0;
constexpr quint16 MacintoshPlatform = 1;
constexpr quint16 WindowsPlatform = 3;
constexpr quint16 UsEnglish = 0x0409;

// How well a record serves as the name Windows shows; 0 = not at all.
int preference(quint16 platform, quint16 encoding, quint16 language)
{
    if (platform == WindowsPlatform)
        return language == UsEnglish ? 4 : 3;
    if (platform == UnicodePlatform)
        return 2;
    if (platform == MacintoshPlatform && encoding == 0 && language == 0)
        return 1;
    return 0;
}

QString decode(quint16 platform, const QByteArray &bytes)
{
    if (platform == MacintoshPlatform)
        return QString::fromLatin1(bytes); // Mac Roman; names are ASCII in practice
    QString text;
    for (int i = 0; i + 1 < bytes.size(); i += 2) // UTF-16, big-endian
        text += QChar(ushort(uchar(bytes[i]) << 8 | uchar(bytes[i + 1])));
    return text;
}

QString fullNameFromTable(const QByteArray &table)
{
    QDataStream in(table); // big-endian, as every sfnt number is
    quint16 format, count, stringOffset;
    in >> format >> count >> stringOffset;

    QString best;
    int bestPreference = 0;
    for (int i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint16 platform, encoding, language, nameId, length, offset;
        in >> platform >> encoding >> language >> nameId >> length >> offset;
        const int rank = preference(platform, encoding, language);
        if (in.status() != QDataStream::Ok || nameId != FullNameId || rank <= bestPreference)
            continue;
        const int start = stringOffset + offset;
        if (start + length > table.size())
            continue;
        best = decode(platform, table.mid(start, length));
        bestPreference = rank;
    }
    return best;
}

// The name table of the font, or nothing when the file has none within it.
QByteArray nameTable(QFile &file)
{
    QDataStream in(&file);
    quint32 version;
    quint16 tableCount;
    in >> version >> tableCount;
    if (version != TrueTypeVersion && version != AppleTrueTypeVersion && version != OpenTypeVersion)
        return QByteArray(); // not a font, or a collection ("ttcf") of several
    in.skipRawData(6);
    for (int i = 0; i < tableCount && in.status() == QDataStream::Ok; ++i) {
        quint32 tag, checksum, offset, length;
        in >> tag >> checksum >> offset >> length;
        if (in.status() != QDataStream::Ok || tag != NameTableTag)
            continue;
        if (qint64(offset) + length > file.size() || !file.seek(offset))
            return QByteArray();
        return file.read(length);
    }
    return QByteArray();
}

// A registry value name holds no control characters, and the font's name
// must not be mistaken for a path.
bool isRecordable(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

} // namespace

QString FontFile::fullName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();

    // Some fonts pad their names with zero characters.
    QString name = fullNameFromTable(nameTable(file));
    name.remove(QChar(0));
    name = name.trimmed();
    return isRecordable(name) ? name : QString();
}
