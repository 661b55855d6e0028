/*
 * Worker threads decompress frames with zstd, and at() hands the decoded bytes to the writer, with
 * one slot per frame as the meeting point. One mutex guards the slots, the spare buffers and the
 * positions m_next and m_current. decode() takes a frame, decodes it unlocked and settles its
 * slot, which at() waits for. In turn at() moves m_current on, which frees buffers and lets the
 * threads take further frames.
 */
#include "extract/SolidFrames.h"

#include <zstd.h>

#include <algorithm>

namespace Tavio {

SolidFrames::SolidFrames(const SolidArchive &archive, int threads)
    : m_archive(archive)
    , m_held(std::max(1, threads) + 1)
    , m_slots(size_t(archive.frames().size()))
{
    for (const SolidArchive::Frame &frame : archive.frames())
        m_bufferSize = std::max(m_bufferSize, frame.size);
    // The threads start only once m_bufferSize is final, because takeBuffer() reads it from them.
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { decode(); });
}

SolidFrames::~SolidFrames()
{
    {
        // Set under the mutex, so that a thread between testing its condition and falling asleep
        // cannot miss the change. A thread busy with a frame finishes that frame first.
        std::lock_guard<std::mutex> locker(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

// Takes the next frame while fewer than m_held frames are held from the
// writer's on.
void SolidFrames::decode()
{
    ZSTD_DCtx *context = ZSTD_createDCtx();
    std::unique_lock<std::mutex> locker(m_mutex);
    for (;;) {
        // With 4 threads m_held is 5: while the writer is in frame 10, frames 10 to 14 may be
        // taken, and 15 has to wait until m_current is 11.
        m_changed.wait(locker, [this] {
            return m_stopping || (std::max(m_next, m_current) < int(m_slots.size()) && m_next < m_current + m_held);
        });
        if (m_stopping)
            break;
        // Frames the writer moved past without reading are not needed.
        m_next = std::max(m_next, m_current);
        const int index = m_next++;
        Slot &slot = m_slots[size_t(index)];
        slot.state = Slot::State::Decoding;
        std::unique_ptr<char[]> data = takeBuffer();
        locker.unlock();
        // Without a context the frame ends up Damaged, so that at() returns null instead of
        // waiting for ever.
        const bool decoded = context && decodeFrame(index, data.get(), context);
        locker.lock();
        // The writer may have moved past it meanwhile.
        if (slot.state == Slot::State::Decoding && decoded) {
            slot.state = Slot::State::Ready;
            slot.data = std::move(data);
        } else {
            if (slot.state == Slot::State::Decoding)
                slot.state = Slot::State::Damaged;
            m_spare.push_back(std::move(data));
        }
        m_changed.notify_all();
    }
    ZSTD_freeDCtx(context);
}

bool SolidFrames::decodeFrame(int index, char *out, void *context) const
{
    const SolidArchive::Frame &frame = m_archive.frames().at(index);
    const size_t size = ZSTD_decompressDCtx(static_cast<ZSTD_DCtx *>(context), out, size_t(frame.size), frame.packed,
                                            size_t(frame.packedSize));
    return !ZSTD_isError(size) && size == frame.size;
}

int SolidFrames::frameOf(quint64 offset) const
{
    const QVector<SolidArchive::Frame> &frames = m_archive.frames();
    // Finds the first frame that starts after offset, then steps back one: with frames at 0, 100
    // and 250, offset 120 finds index 2 and gives 1. An offset before the first frame gives -1.
    const auto after = std::upper_bound(frames.cbegin(), frames.cend(), offset,
                                        [](quint64 value, const SolidArchive::Frame &frame) { return value < frame.offset; });
    return int(after - frames.cbegin()) - 1;
}

const char *SolidFrames::at(quint64 offset, quint64 &available)
{
    available = 0;
    const int index = frameOf(offset);
    if (index < 0 || index >= int(m_slots.size()))
        return nullptr;
    std::unique_lock<std::mutex> locker(m_mutex);
    releaseBefore(index);
    m_changed.notify_all();
    Slot &slot = m_slots[size_t(index)];
    // Released satisfies neither test, so offset must not go back to a frame before m_current.
    m_changed.wait(locker, [&slot] { return slot.state == Slot::State::Ready || slot.state == Slot::State::Damaged; });
    if (slot.state == Slot::State::Damaged)
        return nullptr;
    const SolidArchive::Frame &frame = m_archive.frames().at(index);
    available = frame.offset + frame.size - offset;
    return slot.data.get() + (offset - frame.offset);
}

void SolidFrames::releaseBefore(int index)
{
    for (int i = m_current; i < index; ++i) {
        Slot &slot = m_slots[size_t(i)];
        // A frame still being decoded has no data in its slot yet; this state makes its thread
        // return the buffer to m_spare itself.
        slot.state = Slot::State::Released;
        if (slot.data)
            m_spare.push_back(std::move(slot.data));
    }
    m_current = std::max(m_current, index);
}

// Buffers go round: fresh memory would be faulted in page by page for every
// frame.
std::unique_ptr<char[]> SolidFrames::takeBuffer()
{
    if (m_spare.empty())
        return std::unique_ptr<char[]>(new char[m_bufferSize]);
    std::unique_ptr<char[]> buffer = std::move(m_spare.back());
    m_spare.pop_back();
    return buffer;
}

} // namespace Tavio
