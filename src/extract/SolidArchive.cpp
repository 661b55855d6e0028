/*
 * Maps a solid payload and turns its header and listing into entries and frames, without decoding
 * anything. Two cursors do the reading, one bounded by the file and one by the listing. Entries
 * are read first and their sizes added up to place each in the unpacked stream; the frames that
 * follow must then cover exactly that stream and the rest of the file. The first mismatch leaves
 * the archive invalid.
 */
#include "extract/SolidArchive.h"

#include "platform/Platform.h"

#include <QtEndian>

namespace {

constexpr quint64 HeaderSize = 8 + 4 + 4 + 4 + 8;

// Reads the little-endian fields of the listing, refusing to go past its end.
class Cursor
{
public:
    Cursor(const uchar *data, quint64 size)
        : m_data(data)
        , m_left(size)
    {
    }

    template<typename T>
    bool take(T &value)
    {
        // On failure neither value nor the position changes.
        if (m_left < sizeof(T))
            return false;
        value = qFromLittleEndian<T>(m_data);
        skip(sizeof(T));
        return true;
    }

    bool takeName(QString &name, quint16 length)
    {
        if (m_left < length)
            return false;
        const QByteArray bytes(reinterpret_cast<const char *>(m_data), length);
        name = QString::fromUtf8(bytes);
        skip(length);
        // A name that is no UTF-8 would come out as another one.
        return name.toUtf8() == bytes;
    }

    quint64 left() const { return m_left; }

private:
    void skip(quint64 count)
    {
        m_data += count;
        m_left -= count;
    }

    const uchar *m_data;
    quint64 m_left;
};

} // namespace

namespace Tavio {

const QByteArray SolidArchive::Magic = QByteArrayLiteral("TavSolid");

QFile::Permissions SolidArchive::Entry::permissions() const
{
    // Unix permission bits, as QuaZIP turns those of a ZIP entry into Qt's.
    static const QFile::Permission bits[] = { QFile::ExeOther, QFile::WriteOther, QFile::ReadOther,
                                              QFile::ExeGroup, QFile::WriteGroup, QFile::ReadGroup,
                                              QFile::ExeOwner, QFile::WriteOwner, QFile::ReadOwner };
    QFile::Permissions permissions;
    // Bit 0 is the first item of the table, bit 8 the last: 0644 sets bits 2, 5, 7 and 8, giving
    // ReadOther, ReadGroup, WriteOwner and ReadOwner. The file type bits above are ignored.
    for (int bit = 0; bit < 9; ++bit) {
        if (mode & (1u << bit))
            permissions |= bits[bit];
    }
    return permissions;
}

bool SolidArchive::isSolid(QFile &file)
{
    // Peeking leaves the read position alone, but it looks from there, so the file must stand at
    // its start.
    return file.isOpen() && file.peek(Magic.size()) == Magic;
}

SolidArchive::SolidArchive(QFile &file)
    : m_file(file)
{
    if (!isSolid(file))
        return;
    m_mapped = file.map(0, file.size());
    if (!m_mapped)
        return;
    // As with a ZIP payload (MappedArchive): the frames are read ahead.
    Platform::prefetch(m_mapped, file.size());
    m_valid = read(m_mapped, quint64(file.size()));
}

SolidArchive::~SolidArchive()
{
    // The frames' packed pointers lead into this mapping and end with it, and the file must still
    // exist here.
    if (m_mapped)
        m_file.unmap(m_mapped);
}

bool SolidArchive::read(const uchar *data, quint64 size)
{
    Cursor header(data, size);
    // Read only to step over it; the constructor has already compared it through isSolid().
    quint64 magic = 0;
    quint32 version = 0;
    quint32 entryCount = 0;
    quint32 frameCount = 0;
    quint64 listingSize = 0;
    if (!header.take(magic) || !header.take(version) || !header.take(entryCount) || !header.take(frameCount)
        || !header.take(listingSize) || version != Version || listingSize > header.left())
        return false;

    Cursor listing(data + HeaderSize, listingSize);
    quint64 streamSize = 0;
    for (quint32 i = 0; i < entryCount; ++i) {
        Entry entry;
        quint16 nameLength = 0;
        if (!listing.take(nameLength) || !listing.takeName(entry.name, nameLength) || !listing.take(entry.mode)
            || !listing.take(entry.size) || !listing.take(entry.crc))
            return false;
        if (entry.isFolder() && entry.size != 0)
            return false;
        // Sizes of 100, 0 and 50 give offsets 0, 100 and 100, and a stream of 150 bytes.
        entry.offset = streamSize;
        // Compared by subtraction, because the sum itself could wrap around and make a huge size
        // look small.
        if (entry.size > ~quint64(0) - streamSize)
            return false;
        streamSize += entry.size;
        m_entries.append(entry);
    }

    const uchar *packed = data + HeaderSize + listingSize;
    const uchar *end = data + size;
    quint64 framed = 0;
    for (quint32 i = 0; i < frameCount; ++i) {
        Frame frame;
        if (!listing.take(frame.packedSize) || !listing.take(frame.size))
            return false;
        // The packed size is held against the bytes left before the pointer moves, so packed never
        // passes end. FrameLimit also keeps framed from overflowing: 2^32 frames of 2^24 bytes
        // make 2^56.
        if (frame.size == 0 || frame.size > quint64(FrameLimit) || frame.packedSize > quint64(end - packed))
            return false;
        frame.packed = packed;
        frame.offset = framed;
        packed += frame.packedSize;
        framed += frame.size;
        m_frames.append(frame);
    }
    // Nothing left over anywhere: the listing, the stream, the file.
    return listing.left() == 0 && framed == streamSize && packed == end;
}

} // namespace Tavio
