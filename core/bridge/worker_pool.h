#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ludara {

// Threads for work that may block for a long time (network calls), so that it never runs on the
// main loop or the audio thread. A job starts at once on an idle thread, or on a new one while
// fewer than the limit exist: a stalled call (a silent server, a long download) must not hold
// back the calls queued behind it. Past the limit, jobs wait in the order they were posted.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned maxThreads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  const unsigned m_maxThreads;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  unsigned m_idle = 0;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

}  // namespace ludara
