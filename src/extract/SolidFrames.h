#pragma once

#include "extract/SolidArchive.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tavio {

// Decodes the frames of a solid payload ahead of the one thread that writes
// the files, on threads of its own, in stream order: while the writer is
// in one frame, the next ones are being decoded. Each frame is decoded whole
// into a buffer of its recorded size, which SolidArchive holds to
// FrameLimit. The threads decode no further than threads + 1 frames from
// the writer's on, so the memory stays within that many frames, and one
// more for each thread still decoding a frame the writer has skipped
// (behind a file left in use), whatever the input. A frame whose data do
// not decode to exactly its size is damaged.
class SolidFrames
{
public:
    SolidFrames(const SolidArchive &archive, int threads);
    ~SolidFrames();

    // The stream's bytes from offset to the end of the frame holding them,
    // available of them; waits until that frame is decoded. The writer moves
    // forward only: frames before it are given up. Null when the frame is
    // damaged.
    const char *at(quint64 offset, quint64 &available);

private:
    struct Slot
    {
        enum class State { Waiting, Decoding, Ready, Damaged, Released } state = State::Waiting;
        std::unique_ptr<char[]> data;
    };

    void decode();
    bool decodeFrame(int index, char *out, void *context) const;
    int frameOf(quint64 offset) const;
    void releaseBefore(int index);
    std::unique_ptr<char[]> takeBuffer();

    const SolidArchive &m_archive;
    const int m_held; // frames that may be held at once
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    quint64 m_bufferSize = 0; // the largest frame's
    std::vector<std::unique_ptr<char[]>> m_spare;
    int m_next = 0;    // the next frame to decode
    int m_current = 0; // the writer's frame
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace Tavio
