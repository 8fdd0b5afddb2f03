#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace ludara::audio {

// Counts the values a ring's writer had to drop. Several rings may count into one; any thread may
// read it.
using DropCounter = std::atomic<std::uint64_t>;

// A fixed-capacity single-producer single-consumer ring that never blocks and never allocates
// after construction. push() on a full ring drops the value: a real-time writer must not wait.
// Each side keeps its own position and a cached copy of the other's on its own cache line, and
// refreshes that copy only when the ring looks full (writer) or empty (reader). Each drop adds one
// to `drops` (relaxed: a count, not a signal), or to the ring's own counter when none is given.
template <typename T>
class SpscRing {
 public:
  explicit SpscRing(std::size_t capacity, DropCounter* drops = nullptr)
      : m_slots(capacity + 1), m_storage(std::make_unique<T[]>(capacity + 1)), m_drops(drops ? drops : &m_ownDrops) {}

  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  std::size_t capacity() const { return m_slots - 1; }
  // What the counter this ring counts its drops into holds.
  std::uint64_t drops() const { return m_drops->load(std::memory_order_relaxed); }

  // Writer side. Returns false when the value was dropped.
  bool push(const T& value) {
    const std::size_t write = m_writer.position.load(std::memory_order_relaxed);
    const std::size_t next = write + 1 == m_slots ? 0 : write + 1;
    if (next == m_writer.cachedOther) {
      m_writer.cachedOther = m_reader.position.load(std::memory_order_acquire);
      if (next == m_writer.cachedOther) {
        m_drops->fetch_add(1, std::memory_order_relaxed);
        return false;
      }
    }
    m_storage[write] = value;
    m_writer.position.store(next, std::memory_order_release);
    return true;
  }

  // Reader side. Returns false when the ring is empty.
  bool pop(T& value) {
    const std::size_t read = m_reader.position.load(std::memory_order_relaxed);
    if (read == m_reader.cachedOther) {
      m_reader.cachedOther = m_writer.position.load(std::memory_order_acquire);
      if (read == m_reader.cachedOther) return false;
    }
    value = m_storage[read];
    m_reader.position.store(read + 1 == m_slots ? 0 : read + 1, std::memory_order_release);
    return true;
  }

  // Reader side: hands every waiting value, in order, to sink.
  template <typename Sink>
  void drain(Sink&& sink) {
    T value;
    while (pop(value)) sink(value);
  }

 private:
  static constexpr std::size_t kLine = 64;
  struct alignas(kLine) Side {
    std::atomic<std::size_t> position{0};
    std::size_t cachedOther = 0;
  };

  const std::size_t m_slots;
  std::unique_ptr<T[]> m_storage;
  Side m_writer;
  Side m_reader;
  DropCounter m_ownDrops{0};
  DropCounter* m_drops;
};

}  // namespace ludara::audio
