#pragma once
#include <cstddef>
#include <vector>

namespace ludara::audio {

// A growable FIFO of samples read from the front in hops: consuming moves a start index, and the
// consumed prefix is dropped in one move once it is large, so a hop costs no copy of the rest.
class SampleBuffer {
 public:
  void reserve(std::size_t n) { m_data.reserve(n); }
  void push(float sample) { m_data.push_back(sample); }
  std::size_t size() const { return m_data.size() - m_begin; }
  bool empty() const { return size() == 0; }
  const float* data() const { return m_data.data() + m_begin; }
  void consume(std::size_t n) {
    m_begin += n;
    if (m_begin >= 65536 && m_begin * 2 >= m_data.size()) {
      m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(m_begin));
      m_begin = 0;
    }
  }

 private:
  std::vector<float> m_data;
  std::size_t m_begin = 0;
};

}  // namespace ludara::audio
