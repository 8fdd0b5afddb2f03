/*
 * Runs posted jobs on threads created on demand, with one mutex guarding the queue, the idle count
 * and the stop flag.
 */
#include "core/bridge/worker_pool.h"

namespace ludara {

WorkerPool::WorkerPool(unsigned maxThreads) : m_maxThreads(maxThreads == 0 ? 1 : maxThreads) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (auto& t : m_threads) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    // A woken thread counts as idle until it retakes the lock, so with one idle thread a second
    // quick post sees 1 < 2 and adds a thread.
    if (m_idle < m_jobs.size() && m_threads.size() < m_maxThreads) {
      m_threads.emplace_back([this] { run(); });
      return;
    }
  }
  m_wake.notify_one();
}

void WorkerPool::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    ++m_idle;
    m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
    --m_idle;
    // Stopping ends a thread only once the queue is empty, so the destructor waits for queued jobs
    // too.
    if (m_jobs.empty()) return;
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace ludara
