#include "extract/JobQueue.h"

#include <algorithm>

namespace {

using Job = Tavio::JobQueue::Job;

// New files, larger ones first; then the files to overwrite in archive
// order, the order in which their turns come.
bool takenBefore(const Job *a, const Job *b)
{
    if (a->ordered != b->ordered)
        return !a->ordered;
    return a->ordered ? a->index < b->index : a->size > b->size;
}

} // namespace

namespace Tavio {

JobQueue::JobQueue(int first, qint64 memory)
    : m_first(first)
    , m_budget(memory)
    , m_frontier(first)
{
}

void JobQueue::addDone(int index)
{
    Lock locker(m_mutex);
    Q_ASSERT(index == m_first + int(m_done.size()));
    m_done.push_back(true);
    m_jobAt.push_back(-1);
    advance();
}

void JobQueue::add(const Job &job)
{
    Lock locker(m_mutex);
    Q_ASSERT(job.index == m_first + int(m_done.size()));
    m_done.push_back(false);
    m_jobAt.push_back(int(m_jobs.size()));
    m_jobs.push_back(job);
    Job *added = &m_jobs.back();
    m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), added, takenBefore), added);
    m_changed.notify_all();
}

void JobQueue::close()
{
    Lock locker(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

bool JobQueue::isEmpty() const
{
    Lock locker(m_mutex);
    return m_jobs.empty();
}

JobQueue::Job *JobQueue::take(QByteArray &buffer)
{
    Lock locker(m_mutex);
    while (hasWork()) {
        Job *next = jobAt(m_frontier);
        if (next && next->state == Job::State::Waiting && m_frontier < m_failed) {
            next->state = Job::State::Running;
            return next;
        }
        Job *job = pick(buffer.size());
        // The next entry in turn may go beyond the budget when waiting jobs
        // hold the memory: nothing else would free it.
        if (!job && m_waitingMemory > 0 && next && next->state == Job::State::Pending)
            job = next;
        if (job) {
            if (job->memory > buffer.size())
                resize(buffer, job->memory);
            job->state = Job::State::Running;
            return job;
        }
        // Memory this thread holds idle may be what another one needs.
        if (!buffer.isEmpty()) {
            release(buffer);
            m_changed.notify_all();
        }
        m_changed.wait(locker);
    }
    return nullptr;
}

JobQueue::Job *JobQueue::pick(qint64 capacity)
{
    Job *next = jobAt(m_frontier);
    if (next && next->state == Job::State::Pending && fits(*next, capacity))
        return next;
    for (Job *job : m_order) {
        if (job->state == Job::State::Pending && isStartable(*job) && fits(*job, capacity))
            return job;
    }
    return nullptr;
}

JobQueue::Job *JobQueue::jobAt(int index)
{
    const int at = index - m_first;
    if (at < 0 || at >= int(m_jobAt.size()) || m_jobAt[size_t(at)] < 0)
        return nullptr;
    return &m_jobs[size_t(m_jobAt[size_t(at)])];
}

bool JobQueue::fits(const Job &job, qint64 capacity) const
{
    return job.memory <= capacity + (m_budget - m_memory);
}

// A streamed file to overwrite cannot wait with its data, so it starts only
// in its turn.
bool JobQueue::isStartable(const Job &job) const
{
    return !(job.ordered && job.streams) || job.index == m_frontier;
}

// Whether a job may still come to a thread: one pending or waiting before
// the first failure, or more to be added.
bool JobQueue::hasWork()
{
    if (!m_closed && m_failed == INT_MAX)
        return true;
    bool work = false;
    for (Job &job : m_jobs) {
        if (job.state != Job::State::Pending && job.state != Job::State::Waiting)
            continue;
        if (job.index > m_failed && job.state == Job::State::Pending)
            job.state = Job::State::Skipped;
        else if (job.index < m_failed)
            work = true;
    }
    return work;
}

bool JobQueue::waitsForTurn(Job &job, QByteArray &buffer, const char *data)
{
    Lock locker(m_mutex);
    if (!job.ordered || job.index == m_frontier)
        return false;
    job.state = Job::State::Waiting;
    job.data = data;
    if (!buffer.isEmpty() && data == buffer.constData()) {
        m_waitingMemory += buffer.size();
        job.buffer = std::move(buffer);
        buffer = QByteArray();
    }
    return true;
}

void JobQueue::finish(Job &job, bool ok)
{
    Lock locker(m_mutex);
    m_waitingMemory -= job.buffer.size();
    release(job.buffer);
    job.state = Job::State::Done;
    if (ok) {
        m_done[size_t(job.index - m_first)] = true;
        advance();
    } else if (job.index < m_failed) {
        m_failed = job.index;
        dropWaitingAfter(job.index);
    }
    m_changed.notify_all();
}

void JobQueue::skip(Job &job)
{
    Lock locker(m_mutex);
    job.state = Job::State::Skipped;
    m_changed.notify_all();
}

bool JobQueue::isCancelled(int index) const
{
    Lock locker(m_mutex);
    return index > m_failed;
}

void JobQueue::leave(QByteArray &buffer)
{
    Lock locker(m_mutex);
    release(buffer);
    m_changed.notify_all();
}

void JobQueue::resize(QByteArray &buffer, qint64 size)
{
    release(buffer);
    buffer = QByteArray(int(size), Qt::Uninitialized);
    m_memory += size;
}

void JobQueue::release(QByteArray &buffer)
{
    m_memory -= buffer.size();
    buffer = QByteArray();
}

void JobQueue::dropWaitingAfter(int index)
{
    for (Job &job : m_jobs) {
        if (job.state == Job::State::Waiting && job.index > index) {
            m_waitingMemory -= job.buffer.size();
            release(job.buffer);
            job.state = Job::State::Skipped;
        }
    }
}

// Moves past the entries done; a job waiting there is now in its turn.
void JobQueue::advance()
{
    const int end = m_first + int(m_done.size());
    while (m_frontier < end && m_done[size_t(m_frontier - m_first)])
        ++m_frontier;
    Job *next = jobAt(m_frontier);
    if (next && next->state == Job::State::Waiting)
        m_changed.notify_all();
}

} // namespace Tavio
