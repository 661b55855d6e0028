#pragma once

#include <QByteArray>

#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace Tavio {

// Hands the file entries of a run of archive entries to the threads that
// write them, while the entries are still being added in archive order, and
// keeps the order that makes a parallel extraction leave the disk as an
// extraction in archive order would:
//
// - Larger entries go first, so that no thread is left with a large one at
//   the end, within a memory budget for the entries inflated whole.
// - An entry that overwrites a file that was there before is written only
//   once every entry before it is done (its data may be inflated earlier and
//   wait), so that a failure never leaves a later entry's old file replaced.
//   New files may be written in any order: removing them undoes them.
// - After a failure, entries after it are skipped.
//
// Entries without a job (folders) are added as done. Each thread reuses one
// buffer from entry to entry; the queue grows, frees and accounts for it,
// and keeps it with a job that waits for its turn.
//
// Every field of a job that the queue reads changes under its lock, through
// the queue. The lock is a standard one so that ThreadSanitizer sees it (Qt
// 5's QMutex takes its fast path in atomics of its own).
class JobQueue
{
public:
    struct Job
    {
        int index = 0;        // in archive order
        quint64 size = 0;     // its uncompressed size
        qint64 memory = 0;    // bytes to hold it inflated; 0 when read from the archive in place
        bool ordered = false; // overwrites a file that was there before
        bool streams = false; // written while it is read, so it cannot wait with its data

        // Its data once inflated and checked, while it waits for its turn,
        // and the buffer holding them unless they lie in the archive.
        const char *data = nullptr;
        QByteArray buffer;

        enum class State { Pending, Running, Waiting, Done, Skipped } state = State::Pending;
    };

    // For the entries from first on; memory is what all buffers together
    // may hold.
    JobQueue(int first, qint64 memory);

    // The next entries in archive order.
    void addDone(int index);
    void add(const Job &job);
    // No more entries will be added.
    void close();
    bool isEmpty() const;

    // The next job for a thread whose buffer is passed along; waits while
    // none can start yet; null when none is left. A job that comes back with
    // its data set has waited for its turn and is only to be written.
    Job *take(QByteArray &buffer);
    // Whether the job, its data at hand, must wait for its turn; it then
    // keeps the data (and the buffer when they lie there) and comes back
    // from take() when its turn has come.
    bool waitsForTurn(Job &job, QByteArray &buffer, const char *data);
    // Marks the job done (ok) or failed.
    void finish(Job &job, bool ok);
    // Marks a job skipped because an earlier entry failed.
    void skip(Job &job);
    bool isCancelled(int index) const;
    // Gives back the thread's buffer when it stops taking jobs.
    void leave(QByteArray &buffer);

private:
    Job *pick(qint64 capacity);
    Job *jobAt(int index);
    bool fits(const Job &job, qint64 capacity) const;
    bool isStartable(const Job &job) const;
    bool hasWork();
    void resize(QByteArray &buffer, qint64 size);
    void release(QByteArray &buffer);
    void dropWaitingAfter(int index);
    void advance();

    using Lock = std::unique_lock<std::mutex>;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_first;
    const qint64 m_budget;
    bool m_closed = false;
    qint64 m_memory = 0;            // all buffers, with threads and with waiting jobs
    qint64 m_waitingMemory = 0;     // the buffers of waiting jobs
    int m_frontier;                 // the first entry not done
    int m_failed = INT_MAX;         // the first entry that failed
    std::vector<bool> m_done;       // by index - m_first
    std::vector<int> m_jobAt;       // by index - m_first: its job, or -1
    std::deque<Job> m_jobs;         // archive order; a deque keeps them in place
    std::vector<Job *> m_order;     // the order jobs are taken in
};

} // namespace Tavio
