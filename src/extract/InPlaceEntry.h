#pragma once

#include <QtGlobal>

class QIODevice;
class QuaZip;
struct QuaZipFileInfo64;

namespace Tavio {

class MappedArchive;

// The compressed data of an archive's current entry, read where it lies in
// the mapped archive.
//
// Inflating straight from there into large chunks, while another thread
// checksums and writes the previous chunk, is what lets the payload come out
// at close to the speed of inflation alone. QuaZipFile's own decoding copies
// the data twice more and checksums on the inflating thread.
//
// Usage: when canRead() says yes, open the entry in raw mode, construct this
// and call extractTo().
class InPlaceEntry
{
public:
    // True for a stored or deflated entry without encryption in a mapped
    // archive.
    static bool canRead(const MappedArchive &mapped, const QuaZipFileInfo64 &info);

    // The current entry of archive, which must be open in raw mode.
    InPlaceEntry(const MappedArchive &mapped, QuaZip &archive, const QuaZipFileInfo64 &info);

    // Inflates (or copies) the entry's recorded size into destination through
    // a buffer of bufferSize bytes. True only when the data reached that size
    // with the recorded checksum and everything was written.
    bool extractTo(QIODevice &destination, int bufferSize);

private:
    bool inflateTo(QIODevice &destination, int bufferSize);
    bool copyTo(QIODevice &destination, int bufferSize);

    const QuaZipFileInfo64 &m_info;
    const uchar *m_data = nullptr;   // null when the data lies outside the archive

    Q_DISABLE_COPY(InPlaceEntry)
};

} // namespace Tavio
