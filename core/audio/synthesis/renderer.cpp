/*
 * Fills the device's buffer frame by frame with a mono mix of voices and metronome clicks. Each
 * frame first applies the waiting commands, then starts a due beat and due melody notes, then sums
 * the voices and counts the frame, so a sound recorded at m_now has its first sample in that same
 * frame. Commands arrive through one ring, while sound records and block stamps leave through two
 * others. Beats, notes and records are all placed in frames counted from 0 at construction.
 */
#include "core/audio/synthesis/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ludara::audio {
namespace {
constexpr float kVoiceAmplitude = 0.35f;
constexpr std::uint32_t kClickMillis = 28;
}  // namespace

Renderer::Renderer(float sampleRate, SampleFormat format, unsigned channels, SpscRing<OutputCommand>& commands,
                   SpscRing<SoundRecord>& sounds, SpscRing<BlockStamp>& stamps)
    : m_sampleRate(sampleRate),
      m_format(format),
      m_channels(channels),
      m_commands(commands),
      m_sounds(sounds),
      m_stamps(stamps) {}

void Renderer::apply(const OutputCommand& command) {
  switch (command.kind) {
    case OutputCommand::Kind::StartMetronome:
      m_metronome.running = true;
      // The beat and bar numbers are found by dividing by this, so it must not be 0.
      m_metronome.beatsPerBar = std::max(command.a, std::uint32_t{1});
      m_metronome.countInBeats = command.b;
      m_metronome.samplesPerBeat = command.c;
      // metronomeStep() runs after the commands in the same frame, so the first click sounds at
      // once.
      m_metronome.nextBeat = m_now;
      m_metronome.counter = 0;
      break;
    case OutputCommand::Kind::StopMetronome:
      m_metronome.running = false;
      break;
    case OutputCommand::Kind::Tone:
      startVoice(command.hz(), command.b, SoundRecord::Kind::Tone);
      break;
    case OutputCommand::Kind::Probe:
      startVoice(command.hz(), command.b, SoundRecord::Kind::Probe);
      break;
    case OutputCommand::Kind::MelodyNote:
      // The note takes the first free slot; with all 256 waiting it is dropped. Its offset counts
      // from the frame that reads the command, so notes read in one frame share a base.
      for (NoteSlot& slot : m_slots) {
        if (!slot.active) {
          slot = NoteSlot{true, m_now + command.c, command.hz(), command.b};
          break;
        }
      }
      break;
    case OutputCommand::Kind::ClearMelody:
      // Only waiting notes are cleared; those already sounding ring out.
      for (NoteSlot& slot : m_slots) slot.active = false;
      break;
  }
}

void Renderer::startVoice(float hz, std::uint32_t millis, SoundRecord::Kind kind) {
  // A pitch far above the scale comes out infinite, and its NaN samples would silence the whole
  // mix; anything above the Nyquist frequency would only alias.
  if (!std::isfinite(hz) || hz > 0.5f * m_sampleRate) return;
  // With all eight voices busy the sound is dropped, and no record is written for it.
  for (Voice& voice : m_voices) {
    if (!voice.active) {
      voice.start(hz, millis, m_sampleRate, kVoiceAmplitude);
      m_sounds.push(SoundRecord{kind, m_now, voice.length, hz, 0, 0, false});
      return;
    }
  }
}

void Renderer::metronomeStep() {
  Metronome& m = m_metronome;
  if (!m.running || m_now < m.nextBeat) return;
  const std::uint32_t c = m.counter;
  const bool countIn = c < m.countInBeats;
  // With 4 beats per bar and 4 count-in beats, counters 0 to 3 are count-in beats 1 to 4 of bar 1.
  // Counter 5 gives o = 1, beat 2 of bar 1 proper: numbering starts again after the count-in.
  const std::uint32_t o = countIn ? c : c - m.countInBeats;
  const std::uint32_t beatIndex = o % m.beatsPerBar;
  const std::uint32_t barIndex = o / m.beatsPerBar;
  if (beatIndex == 0) {
    // There is one click voice, so a beat that falls within the last click's 28 ms (1344 frames at
    // 48 kHz) restarts it.
    m_click.start(1600.0f, kClickMillis, m_sampleRate, 0.5f);
  } else {
    m_click.start(1100.0f, kClickMillis, m_sampleRate, 0.32f);
  }
  m_sounds.push(SoundRecord{SoundRecord::Kind::Beat, m_now, m_click.length, m_click.frequency, beatIndex + 1,
                            barIndex + 1, countIn});
  ++m.counter;
  m.nextBeat += m.samplesPerBeat;
}

void Renderer::startDueNotes() {
  for (NoteSlot& slot : m_slots) {
    if (slot.active && slot.start <= m_now) {
      // The slot is freed whether or not a voice takes the note, so a note that finds none is not
      // tried again.
      slot.active = false;
      startVoice(slot.hz, slot.millis, SoundRecord::Kind::Tone);
    }
  }
}

float Renderer::renderFrame() {
  OutputCommand command;
  while (m_commands.pop(command)) apply(command);
  metronomeStep();
  startDueNotes();
  float s = 0.0f;
  if (m_click.active) {
    s += m_click.next();
    // Cleared right after the last sample.
    if (m_click.position >= m_click.length) m_click.active = false;
  }
  for (Voice& voice : m_voices) {
    if (!voice.active) continue;
    s += voice.next();
    if (voice.position >= voice.length) voice.active = false;
  }
  ++m_now;
  // clamp passes NaN through, and a NaN turned into a 16-bit sample is undefined.
  return std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
}

void Renderer::onOutput(void* interleaved, std::size_t frames, SteadyTime stamp) {
  // Must come before the loop, which advances m_now: the stamp ties the number of the block's
  // first frame to its time.
  m_stamps.push(BlockStamp{m_now, stamp});
  auto* out = static_cast<unsigned char*>(interleaved);
  for (std::size_t i = 0; i < frames; ++i) {
    const float s = renderFrame();
    if (m_format == SampleFormat::F32) {
      for (unsigned c = 0; c < m_channels; ++c, out += 4) std::memcpy(out, &s, 4);
      continue;
    }
    // A sample of 1.0 scales to 32768, one more than 16 bits hold, so it is held to 32767; −1.0
    // fits as −32768.
    const auto signedValue = static_cast<std::int16_t>(std::clamp(s * 32768.0f, -32768.0f, 32767.0f));
    if (m_format == SampleFormat::I16) {
      for (unsigned c = 0; c < m_channels; ++c, out += 2) std::memcpy(out, &signedValue, 2);
    } else {
      // Flipping the top bit shifts the range up by 32768: −32768 becomes 0, 0 becomes 32768 and
      // 32767 becomes 65535.
      const auto unsignedValue = static_cast<std::uint16_t>(static_cast<std::uint16_t>(signedValue) ^ 0x8000u);
      for (unsigned c = 0; c < m_channels; ++c, out += 2) std::memcpy(out, &unsignedValue, 2);
    }
  }
}

}  // namespace ludara::audio
