#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

class QDataStream;

// One member of an archive, its data already deflated.
struct ZipMember
{
    QByteArray name;        // UTF-8, folders end in "/"
    QByteArray deflated;    // raw deflate stream; empty for a folder
    quint32 crc = 0;
    quint32 size = 0;       // unpacked bytes
    int unixMode = 0;       // 0: made on Windows; else recorded as made on Unix
};

// Writes ZIP archives in the one shape the installer's payload has: every
// member with UTF-8 names and an NTFS time-stamp field, folders stored,
// files deflated, no data descriptors, no comment. QuaZIP cannot write this
// shape (its writer gives every member version 2.0 and has no say over the
// maker's system), hence a writer of our own.
class ZipWriter
{
public:
    explicit ZipWriter(const QDateTime &modified);

    bool write(const QString &fileName, const QVector<ZipMember> &members, QString *error) const;

    // Bytes the archive spends on one member besides its data, and once at the end.
    static qint64 overheadBytes(const QByteArray &name);
    static constexpr qint64 EndRecordBytes = 22;

private:
    void writeLocalHeader(QDataStream &out, const ZipMember &member) const;
    void writeCentralHeader(QDataStream &out, const ZipMember &member, quint32 offset) const;
    void writeCommonFields(QDataStream &out, const ZipMember &member) const;
    void writeTimeStamps(QDataStream &out) const;

    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    quint64 m_fileTime = 0;
};
