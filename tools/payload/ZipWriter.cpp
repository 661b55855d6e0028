/*
 * Writes a ZIP archive front to back from members that are already deflated. write() lays down
 * each member's local header and data, noting where it began, then repeats the headers with those
 * offsets in the central directory and closes with the end record. The constructor converts the
 * one time stamp that all members share. Sizes and offsets must fit 32 bits, the member count 16.
 */
#include "ZipWriter.h"

#include <QDataStream>
#include <QSaveFile>

namespace {

const quint32 LocalHeaderSignature = 0x04034b50;
const quint32 CentralHeaderSignature = 0x02014b50;
const quint32 EndRecordSignature = 0x06054b50;
const qint64 LocalHeaderBytes = 30;
const qint64 CentralHeaderBytes = 46;
// Tag and size take 4 bytes, a reserved field 4, the attribute's tag and size 4, and three times 8
// bytes each. The size field written leaves out the first 4, hence 32.
const qint64 TimeStampFieldBytes = 36;

const quint16 Utf8NamesFlag = 1 << 11;
const quint16 MethodStored = 0;
const quint16 MethodDeflated = 8;
const quint16 VersionFolder = 10;   // 1.0: stored folders
const quint16 VersionDeflate = 20;  // 2.0: deflate
const quint16 HostWindows = 0;
const quint16 HostUnix = 3;
const quint32 AttributeFolder = 0x10;
const quint32 AttributeArchive = 0x20;
const quint32 UnixRegularFile = 0100000;

// 100 ns ticks from 1601-01-01 to 1970-01-01, the origin of Windows file times.
const quint64 FileTimeEpochOffset = 116444736000000000ULL;

bool isFolder(const ZipMember &member)
{
    // The closing slash alone decides. Such a member is declared as stored, so its `deflated` must
    // be empty.
    return member.name.endsWith('/');
}

} // namespace

// Archives made on Windows keep the maker's local time (the offset that
// `modified` carries) in the DOS fields and UTC in the NTFS field.
ZipWriter::ZipWriter(const QDateTime &modified)
{
    const QDate date = modified.date();
    const QTime time = modified.time();
    // Year since 1980, month and day share 16 bits: 2021-06-18 gives 41 << 9 | 6 << 5 | 18 =
    // 0x52D2. Seconds are halved to fit five bits, so 10:24:30 becomes 0x530F and an odd second is
    // rounded down.
    m_dosDate = quint16(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
    m_dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    m_fileTime = quint64(modified.toMSecsSinceEpoch()) * 10000 + FileTimeEpochOffset;
}

qint64 ZipWriter::overheadBytes(const QByteArray &name)
{
    // A 7-byte name costs 30 + 46 + 2 * 43 = 162 bytes. PayloadBuilder derives the filler's exact
    // packed size from this, so a change to either header's length must be made here too.
    return LocalHeaderBytes + CentralHeaderBytes + 2 * (name.size() + TimeStampFieldBytes);
}

bool ZipWriter::write(const QString &fileName, const QVector<ZipMember> &members, QString *error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);

    QVector<quint32> offsets;
    for (const ZipMember &member : members) {
        offsets.append(quint32(file.pos()));
        writeLocalHeader(out, member);
        // Written raw, since operator<< would put a length before the bytes.
        out.writeRawData(member.deflated.constData(), member.deflated.size());
    }
    const quint32 centralOffset = quint32(file.pos());
    for (int i = 0; i < members.size(); ++i)
        writeCentralHeader(out, members.at(i), offsets.at(i));
    const quint32 centralSize = quint32(file.pos()) - centralOffset;

    out << EndRecordSignature << quint16(0) << quint16(0)
        << quint16(members.size()) << quint16(members.size())
        << centralSize << centralOffset << quint16(0);

    // QSaveFile replaces the target only in commit(), which is skipped after a stream error, so a
    // failed write leaves an earlier file as it was.
    if (out.status() != QDataStream::Ok || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

void ZipWriter::writeLocalHeader(QDataStream &out, const ZipMember &member) const
{
    out << LocalHeaderSignature;
    writeCommonFields(out, member);
    out.writeRawData(member.name.constData(), member.name.size());
    writeTimeStamps(out);
}

void ZipWriter::writeCentralHeader(QDataStream &out, const ZipMember &member, quint32 offset) const
{
    const bool folder = isFolder(member);
    // Host and attributes must agree: mode 0755 names Unix and gives 0x81ED0020, while mode 0
    // names Windows and leaves the upper half empty.
    const quint16 madeBy = member.unixMode ? (HostUnix << 8 | VersionDeflate)
                                           : (HostWindows << 8 | VersionDeflate);
    quint32 attributes = folder ? AttributeFolder : AttributeArchive;
    if (member.unixMode)
        attributes |= (UnixRegularFile | quint32(member.unixMode)) << 16;

    out << CentralHeaderSignature << madeBy;
    writeCommonFields(out, member);
    out << quint16(0)          // comment length
        << quint16(0)          // disk number
        << quint16(0)          // internal attributes
        << attributes << offset;
    out.writeRawData(member.name.constData(), member.name.size());
    writeTimeStamps(out);
}

// The fields from "version needed" to "extra field length", which the local
// and the central header share.
void ZipWriter::writeCommonFields(QDataStream &out, const ZipMember &member) const
{
    const bool folder = isFolder(member);
    // Each operand goes out at the width of its type, so the types are the layout: 26 bytes here,
    // which with the 4-byte signature make the 30 of a local header.
    out << (folder ? VersionFolder : VersionDeflate)
        << Utf8NamesFlag
        << (folder ? MethodStored : MethodDeflated)
        << m_dosTime << m_dosDate
        << member.crc << quint32(member.deflated.size()) << member.size
        << quint16(member.name.size()) << quint16(TimeStampFieldBytes);
}

// The NTFS extra field (tag 0x000a) with one attribute (tag 1): the
// modification, access and creation times.
void ZipWriter::writeTimeStamps(QDataStream &out) const
{
    out << quint16(0x000a) << quint16(TimeStampFieldBytes - 4)
        << quint32(0)
        << quint16(0x0001) << quint16(24)
        << m_fileTime << m_fileTime << m_fileTime;
}
