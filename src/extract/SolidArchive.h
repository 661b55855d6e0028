#pragma once

#include <QFile>
#include <QString>
#include <QVector>

namespace Tavio {

// A solid payload: the product's files concatenated in one stream and
// compressed with zstd as a few independent frames, so that alike files
// share one compression history and the frames can be decoded side by side.
// The build makes it from the vendor's ZIP (tools/solid); the extraction
// tells it from a ZIP by its first bytes.
//
// Layout, little-endian:
//   "TavSolid", version (u32, 1), entry count (u32), frame count (u32),
//   listing size (u64), then the listing: for each entry its name's length
//   (u16) and UTF-8 name ("/" separators, a folder's ending in "/"), mode
//   (u32: Unix file type and permissions, 0 when none were recorded),
//   size (u64) and CRC-32 (u32); then for each frame its packed and its
//   unpacked size (u64 each); then the frames, up to the end of the file.
//
// The files' data follow each other in the stream in listing order; a
// frame may end inside a file. Everything the bytes claim is checked here
// before anything is extracted: sizes that add up, frames no larger than
// FrameLimit, a stream that ends where the file ends.
class SolidArchive
{
public:
    // The largest frame the reader decodes: each is decoded whole, so this
    // bounds the memory of an extraction, whatever the input.
    static constexpr qint64 FrameLimit = 16 * 1024 * 1024;
    static constexpr quint32 Version = 1;
    static const QByteArray Magic;

    struct Entry
    {
        QString name;
        quint32 mode = 0;
        quint64 size = 0;
        quint32 crc = 0;
        quint64 offset = 0; // where its data start in the stream

        bool isFolder() const { return name.endsWith(QLatin1Char('/')); }
        bool isSymbolicLink() const { return (mode & 0170000) == 0120000; }
        QFile::Permissions permissions() const;
    };
    struct Frame
    {
        const uchar *packed = nullptr;
        quint64 packedSize = 0;
        quint64 offset = 0; // of its first byte in the stream
        quint64 size = 0;
    };

    // True when the file's first bytes are those of a solid payload.
    static bool isSolid(QFile &file);

    // Maps the file, which must be open, and reads its listing.
    explicit SolidArchive(QFile &file);
    ~SolidArchive();

    // False when the bytes are no sound solid payload; nothing else then
    // means anything.
    bool isValid() const { return m_valid; }
    const QVector<Entry> &entries() const { return m_entries; }
    const QVector<Frame> &frames() const { return m_frames; }

private:
    bool read(const uchar *data, quint64 size);

    QFile &m_file;
    uchar *m_mapped = nullptr;
    QVector<Entry> m_entries;
    QVector<Frame> m_frames;
    bool m_valid = false;

    Q_DISABLE_COPY(SolidArchive)
};

} // namespace Tavio
