#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ludara::audio {

// The engine's own sound as the microphone hears it back (a student on loudspeakers): the
// metronome's clicks and the tones it plays must not become notes, split a held note or count as
// attacks, and a note played under them must still be heard and timed.
//
// Matching the detector's reading against the sound's pitch does not work: a click over a note
// is read at a sub-multiple of its pitch or moves the note's own reading. Instead the guard uses
// what the engine knows exactly, the sound's partials and when it left the output, which no room
// changes: from a little before the sound can come back until its echo has died away, the
// captured signal passes notches on the sound's partials before it reaches the detectors (a
// room's reflections and reverberation stay on those frequencies). The notches leave a short
// trace of the attack; so inside that span, a detector window is heard only when more came in
// than the echo: its filtered level rose well above the level before the sound came back, and is
// not a small part of what the notches took away.
class EchoGuard {
 public:
  // `history`: how many of the latest samples hears() may be asked about.
  EchoGuard(float sampleRate, std::size_t history);

  // A sound whose first frame leaves the output at engine time `start`, lasting `seconds`, of
  // fundamental `hz`; `latency` is the calibrated way back to the analysis. Sounds come in the
  // order they were played.
  void expect(double start, double seconds, float hz, double latency);
  // Filters the next captured sample, taken at engine time `t`; returns what the detectors get.
  float filter(float sample, double t);
  // Whether the detectors' window of `count` filtered samples from sample `first` is to be heard.
  bool hears(std::uint64_t first, std::size_t count) const;

 private:
  // One notch (a band-reject biquad, transposed direct form II).
  struct Notch {
    double b0 = 1, b1 = 0, b2 = 1, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double run(double x);
  };
  static constexpr std::size_t kPartials = 4;
  static constexpr std::size_t kStages = 2;
  // A sound on its way back: its span on the capture's clock and the notches on its partials.
  struct Echo {
    enum class State : std::uint8_t { Free, Waiting, Sounding };
    State state = State::Free;
    double from = 0;
    double to = 0;     // at the earliest
    double until = 0;  // once its end is known: when its notches have faded out
    float hz = 0;
    std::size_t gate = 0;
    std::array<Notch, kPartials * kStages> notches{};
    std::size_t notchCount = 0;
  };
  // A span of samples inside an echo, with the filtered signal's mean square before it and the
  // largest mean square the notches have taken away in it so far.
  struct Gate {
    std::uint64_t first = 0;
    std::uint64_t last = UINT64_MAX;  // open while the echo lasts
    double before = 0;
    double loudest = 0;
  };
  static constexpr std::size_t kEchoes = 8;
  static constexpr std::size_t kGates = 32;

  void begin(Echo& echo);
  static double pass(Echo& echo, double x, double t);
  double meanSquare(const std::vector<double>& sums, std::uint64_t first, std::uint64_t end) const;
  void noteLoudest();
  // Whether the echo's sound in the room has died away.
  bool died(const Echo& echo) const;

  float m_sampleRate;
  std::array<Echo, kEchoes> m_echoes{};
  std::array<Gate, kGates> m_gates{};
  std::size_t m_gateCount = 0;  // gates ever opened; the newest kGates are kept
  // Running sums of the squares of the filtered samples and of what the notches took away,
  // indexed by sample count modulo their size.
  std::vector<double> m_outSums;
  std::vector<double> m_removedSums;
  std::uint64_t m_position = 0;
  // What the notches took away over the last onset window.
  double m_recentRemoved = 0;
};

}  // namespace ludara::audio
