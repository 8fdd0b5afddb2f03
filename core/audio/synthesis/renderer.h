#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/audio/devices/audio_host.h"
#include "core/audio/analysis/stream_clock.h"
#include "core/audio/rings/spsc_ring.h"
#include "core/audio/synthesis/voice.h"

namespace ludara::audio {

// One fixed-size message from the audio thread to the output callback.
struct OutputCommand {
  enum class Kind : std::uint8_t { StartMetronome, StopMetronome, Tone, Probe, MelodyNote, ClearMelody };
  Kind kind = Kind::StopMetronome;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint64_t c = 0;

  static OutputCommand startMetronome(std::uint32_t beatsPerBar, std::uint32_t countInBeats,
                                      std::uint64_t samplesPerBeat) {
    return {Kind::StartMetronome, beatsPerBar, countInBeats, samplesPerBeat};
  }
  static OutputCommand stopMetronome() { return {Kind::StopMetronome, 0, 0, 0}; }
  static OutputCommand tone(float hz, std::uint32_t millis) {
    return {Kind::Tone, std::bit_cast<std::uint32_t>(hz), millis, 0};
  }
  // A tone whose first rendered frame is reported, for timing the way back through the room.
  static OutputCommand probe(float hz, std::uint32_t millis) {
    return {Kind::Probe, std::bit_cast<std::uint32_t>(hz), millis, 0};
  }
  static OutputCommand melodyNote(float hz, std::uint32_t millis, std::uint64_t offset) {
    return {Kind::MelodyNote, std::bit_cast<std::uint32_t>(hz), millis, offset};
  }
  static OutputCommand clearMelody() { return {Kind::ClearMelody, 0, 0, 0}; }
  float hz() const { return std::bit_cast<float>(a); }
};

// One sound as it began in the output: a metronome beat (which becomes a tick event), a tone or
// melody note, or the latency probe. The audio thread times them all on the output's clock, so
// that it knows when and at what pitch its own sound comes back into the microphone.
struct SoundRecord {
  enum class Kind : std::uint8_t { Beat, Tone, Probe };
  Kind kind = Kind::Beat;
  std::uint64_t frame = 0;  // first frame of the sound
  std::uint64_t length = 0;  // frames
  float hz = 0;
  std::uint32_t beat = 0;  // beats only
  std::uint32_t bar = 0;
  bool countIn = false;
};

// The count-in of a start-metronome command, countInBars × beatsPerBar. The command carries 32
// bits, and a wrapped product could come out 0 and skip the count-in altogether; held to the
// highest count instead, which no count-in reaches in a lifetime.
constexpr std::uint32_t countInBeats(std::uint32_t countInBars, std::uint32_t beatsPerBar) {
  const std::uint64_t beats = std::uint64_t{countInBars} * beatsPerBar;
  return beats > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(beats);
}

inline constexpr std::size_t kOutputCommandCapacity = 320;
inline constexpr std::size_t kTickCapacity = 256;

// The output callback's whole world: eight voices, a click voice, 256 waiting melody notes and
// the metronome, all allocated up front. It reads commands and writes sounds and block stamps
// only through rings, so the callback never locks or allocates.
class Renderer : public OutputHandler {
 public:
  Renderer(float sampleRate, SampleFormat format, unsigned channels, SpscRing<OutputCommand>& commands,
           SpscRing<SoundRecord>& sounds, SpscRing<BlockStamp>& stamps);

  void onOutput(void* interleaved, std::size_t frames, SteadyTime stamp) override;

 private:
  struct NoteSlot {
    bool active = false;
    std::uint64_t start = 0;
    float hz = 0;
    std::uint32_t millis = 0;
  };
  struct Metronome {
    bool running = false;
    std::uint64_t samplesPerBeat = 0;
    std::uint64_t nextBeat = 0;
    std::uint32_t beatsPerBar = 1;
    std::uint32_t countInBeats = 0;
    std::uint32_t counter = 0;
  };

  // One frame of the mono mix, limited to −1…1.
  float renderFrame();
  void apply(const OutputCommand& command);
  void startVoice(float hz, std::uint32_t millis, SoundRecord::Kind kind);
  void metronomeStep();
  void startDueNotes();

  float m_sampleRate;
  SampleFormat m_format;
  unsigned m_channels;
  SpscRing<OutputCommand>& m_commands;
  SpscRing<SoundRecord>& m_sounds;
  SpscRing<BlockStamp>& m_stamps;
  std::uint64_t m_now = 0;
  std::array<Voice, 8> m_voices{};
  Voice m_click;
  std::array<NoteSlot, 256> m_slots{};
  Metronome m_metronome;
};

}  // namespace ludara::audio
