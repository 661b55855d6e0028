#pragma once

#include <QtGlobal>

#include <functional>

class QuaZip;
struct QuaZipFileInfo64;
struct libdeflate_decompressor;

namespace Tavio {

class MappedArchive;

// The data of one archive entry where it lies in the mapped archive, read
// without QuaZipFile: inflated whole by libdeflate straight into the memory
// it is written from, or streamed through zlib when it is too large to hold.
// Either way the entry yields exactly its recorded size, whether or not the
// stream goes on, and the recorded CRC-32 judges the data, as with
// QuaZipFile.
//
// It keeps no reference to the archive object, so it can be handed to
// another thread; the mapping must outlive it.
class InPlaceEntry
{
public:
    // Receives the entry's data piece by piece; false stops the stream.
    using Sink = std::function<bool(const char *data, qint64 count)>;
    enum class Outcome { Done, Damaged, Stopped };

    // True for a stored or deflated entry without encryption in a mapped
    // archive.
    static bool canRead(const MappedArchive &mapped, const QuaZipFileInfo64 &info);

    InPlaceEntry() = default;
    // The current entry of archive, which must be open in raw mode.
    InPlaceEntry(const MappedArchive &mapped, QuaZip &archive, const QuaZipFileInfo64 &info);

    bool isStored() const { return m_stored; }
    // The recorded uncompressed size.
    quint64 size() const { return m_size; }

    // A stored entry's data in the archive itself; null when it is damaged.
    const char *storedData() const;
    // Inflates a deflated entry into out, which has room for size() bytes.
    // False when the data is damaged.
    bool inflateInto(char *out, libdeflate_decompressor *decompressor) const;
    // Streams a deflated entry through zlib into sink, in pieces of at most
    // bufferSize bytes.
    Outcome stream(const Sink &sink, int bufferSize) const;

private:
    bool inflateWithZlib(char *out) const;

    const uchar *m_data = nullptr; // null when the data lies outside the archive
    quint64 m_packed = 0;
    quint64 m_size = 0;
    quint32 m_crc = 0;
    bool m_stored = false;
};

} // namespace Tavio
