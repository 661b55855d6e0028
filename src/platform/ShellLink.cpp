#include "platform/ShellLink.h"

#include <QDataStream>

namespace {

// ShellLinkHeader.LinkFlags
constexpr quint32 HasLinkInfo = 0x00000002;
constexpr quint32 HasWorkingDir = 0x00000010;
constexpr quint32 IsUnicode = 0x00000080;

// LinkInfo.LinkInfoFlags and VolumeID.DriveType
constexpr quint32 VolumeIDAndLocalBasePath = 0x00000001;
constexpr quint32 DriveFixed = 3;

constexpr quint32 FileAttributeNormal = 0x00000080;
constexpr quint32 ShowNormal = 1;

// 00021401-0000-0000-C000-000000000046 in its on-disk byte order.
constexpr char LinkClsid[16] = { 0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 char(0xC0), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };

QByteArray utf16(const QString &text)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (const QChar c : text)
        out << quint16(c.unicode());
    return bytes;
}

// The "system default code page" copy that the format requires beside the
// Unicode one; readers that know Unicode take the Unicode copy, so what does
// not fit in ASCII is only marked, as Windows marks what its code page lacks.
QByteArray ansi(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : '?';
    return bytes;
}

// A VolumeID for a fixed drive with no serial number and an empty label.
QByteArray volumeId()
{
    constexpr quint32 size = 16 + 1;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << size << DriveFixed << quint32(0) << quint32(16);
    out << quint8(0);
    return bytes;
}

QByteArray linkInfo(const QString &target)
{
    // The header with the two Unicode offsets is 0x24 bytes long; the
    // common path suffix is empty because the base path is the whole target.
    constexpr quint32 headerSize = 0x24;
    const QByteArray volume = volumeId();
    const QByteArray basePath = ansi(target) + '\0';
    const QByteArray suffix(1, '\0');
    const QByteArray basePathUnicode = utf16(target) + QByteArray(2, '\0');
    const QByteArray suffixUnicode(2, '\0');

    const quint32 volumeOffset = headerSize;
    const quint32 basePathOffset = volumeOffset + volume.size();
    const quint32 suffixOffset = basePathOffset + basePath.size();
    const quint32 basePathUnicodeOffset = suffixOffset + suffix.size();
    const quint32 suffixUnicodeOffset = basePathUnicodeOffset + basePathUnicode.size();
    const quint32 size = suffixUnicodeOffset + suffixUnicode.size();

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << size << headerSize << VolumeIDAndLocalBasePath << volumeOffset << basePathOffset
        << quint32(0) // no CommonNetworkRelativeLink
        << suffixOffset << basePathUnicodeOffset << suffixUnicodeOffset;
    return bytes + volume + basePath + suffix + basePathUnicode + suffixUnicode;
}

} // namespace

namespace ShellLink {

QByteArray compose(const QString &target, const QString &workingFolder)
{
    QByteArray link;
    QDataStream out(&link, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);

    // ShellLinkHeader
    out << quint32(0x4C);
    out.writeRawData(LinkClsid, sizeof LinkClsid);
    out << (HasLinkInfo | HasWorkingDir | IsUnicode) << FileAttributeNormal;
    out << quint64(0) << quint64(0) << quint64(0); // creation, access and write times unknown
    out << quint32(0) << quint32(0) << ShowNormal;  // file size, icon index, window state
    out << quint16(0) << quint16(0) << quint32(0) << quint32(0); // no hot key; reserved

    const QByteArray info = linkInfo(target);
    out.writeRawData(info.constData(), info.size());

    // StringData: the working folder as a character count and the characters
    // without a terminator.
    const QByteArray folder = utf16(workingFolder);
    out << quint16(workingFolder.size());
    out.writeRawData(folder.constData(), folder.size());

    out << quint32(0); // TerminalBlock: no ExtraData
    return link;
}

} // namespace ShellLink
