#pragma once

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <climits>
#include <vector>

namespace Tavio {

// Hands the file entries of a run of archive entries to the threads that
// write them, and keeps the order that makes a parallel extraction leave the
// disk as an extraction in archive order would:
//
// - Larger entries go first, so that no thread is left with a large one at
//   the end, within a memory budget for the entries inflated whole.
// - An entry that overwrites a file that was there before is written only
//   once every entry before it is done (its data may be inflated earlier and
//   wait), so that a failure never leaves a later entry's old file replaced.
//   New files may be written in any order: removing them undoes them.
// - After a failure, entries after it are skipped.
//
// Entries of the run without a job (folders) count as done from the start.
// Each thread reuses one buffer from entry to entry; the queue grows,
// frees and accounts for it, and keeps it with a job that waits for its turn.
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

        // While it waits for its turn: its data, and the buffer holding them
        // unless they lie in the archive.
        const char *data = nullptr;
        QByteArray buffer;

        enum class State { Pending, Running, Waiting, Done, Skipped } state = State::Pending;
    };

    // For the entries from first on, in archive order. Jobs may be added
    // until start(); memory is what all buffers together may hold.
    JobQueue(int first, qint64 memory);

    void addDone(int index);
    void add(const Job &job);
    bool isEmpty() const { return m_jobs.empty(); }
    int jobCount() const { return int(m_jobs.size()); }
    void start();

    // The next job for a thread whose buffer is passed along; waits while
    // none can start yet; null when none is left for it.
    Job *take(QByteArray &buffer);
    // Whether the job, its data at hand, must wait for its turn; then it
    // keeps the data (and the buffer when they lie there) and comes back
    // from finish() when its turn has come.
    bool waitsForTurn(Job &job, QByteArray &buffer, const char *data);
    // Marks the job done (ok) or failed. Returns a waiting job whose turn
    // has come, for the calling thread to write and finish in turn.
    Job *finish(Job &job, bool ok);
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
    bool hasPending();
    void resize(QByteArray &buffer, qint64 size);
    void release(QByteArray &buffer);
    void dropWaitingAfter(int index);
    Job *advance();

    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    const int m_first;
    const qint64 m_budget;
    qint64 m_memory = 0;            // all buffers, with threads and with waiting jobs
    qint64 m_waitingMemory = 0;     // the buffers of waiting jobs
    int m_frontier;                 // the first entry not done
    int m_failed = INT_MAX;         // the first entry that failed
    std::vector<bool> m_done;       // by index - m_first
    std::vector<Job> m_jobs;        // archive order
    std::vector<int> m_jobAt;       // by index - m_first: its job, or -1
    std::vector<Job *> m_order;     // the order jobs are taken in
};

} // namespace Tavio
