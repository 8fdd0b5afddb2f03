/*
 * Takes commands from the queue and, when none is waiting, does a round of audio work. Commands
 * open streams, push sounds to the output or store settings; a round closes failed streams, turns
 * sounds the output reports into events and lets the capture analysis call back into pitchFrame()
 * and onset(). A latency measurement spans these steps: a command pushes the probe,
 * forwardSounds() stamps its start, and pitchFrame() or the deadline answers it. The members have
 * no lock, so all of this must stay on one thread.
 */
#include "core/audio/engine/audio_engine.h"

#include <cmath>
#include <limits>
#include <thread>

#include "core/audio/engine/event_payloads.h"

namespace ludara::audio {
namespace {

constexpr std::string_view kStreamLost = "انقطع الاتصال بجهاز الصوت — تحقّق من إعدادات الصوت";

// A sound server that goes away fails the microphone and the output within moments of each
// other, on their own threads: a loss waits this long for the other stream, so that the page
// hears of it once.
constexpr double kLossGrace = 0.1;

// floor of a non-negative double held to the unsigned 64-bit range.
std::uint64_t toFrames(double value) {
  // Written as a negated comparison so that NaN ends here too and gives 0.
  if (!(value > 0.0)) return 0;
  // As a double this literal rounds up to 2^64; casting that or anything larger to 64 bits would
  // be undefined.
  if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(std::floor(value));
}

}  // namespace

// m_origin calls m_clock, so m_clock must stay declared before it in the class.
AudioEngine::AudioEngine(std::shared_ptr<AudioHost> host, std::shared_ptr<EventSink> events, Clock clock)
    : m_host(std::move(host)), m_events(std::move(events)), m_clock(std::move(clock)), m_origin(m_clock()) {}

AudioEngine::~AudioEngine() {
  m_capture.reset();
  m_output.reset();
}

double AudioEngine::now() const { return std::chrono::duration<double>(m_clock() - m_origin).count(); }

void AudioEngine::run(CommandQueue& queue) {
  std::optional<AudioCommand> message;
  for (;;) {
    const CommandQueue::Poll poll = queue.poll(message);
    if (poll == CommandQueue::Poll::Message) {
      handle(*message);
      // Waiting commands are handled back to back with no sleep between them; work() runs only
      // once the queue is empty.
      continue;
    }
    if (poll == CommandQueue::Poll::Closed) return;
    work();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void AudioEngine::handle(const AudioCommand& command) {
  // A command acts on the streams as they are, and its own status follows the loss's.
  closeFailedStreams();
  if (m_lossSince) reportLoss();
  std::visit([this](const auto& m) { on(m); }, command);
}

void AudioEngine::work() {
  closeFailedStreams();
  // Sounds first: the analysis must know what the output has played before it hears it back.
  forwardSounds();
  if (m_capture) m_capture->analyse(m_latency, *this);
  noteSlips();
  checkLatencyDeadline();
  // With one stream still open the report waits: a microphone lost at 5.00 s is reported in the
  // first round from 5.10 s, but if the output fails at 5.03 s both are gone and it goes out in
  // that round.
  if (m_lossSince && ((!m_capture && !m_output) || now() - *m_lossSince >= kLossGrace)) reportLoss();
}

void AudioEngine::closeFailedStreams() {
  closeIfFailed(m_capture, true);
  closeIfFailed(m_output, false);
}

template <typename State>
void AudioEngine::closeIfFailed(std::unique_ptr<State>& state, bool input) {
  if (!state || !state->fault().raised()) return;
  // The fault belongs to the state, so its text is read before the reset.
  reportStreamError(input, state->fault().text());
  state.reset();
  // Keeps the time of the first loss, so a second one does not prolong the wait.
  if (!m_lossSince) m_lossSince = now();
}

void AudioEngine::reportLoss() {
  m_lossSince.reset();
  sendStatus(listening(), outputOpen(), 0.0f, std::nullopt, std::string(kStreamLost));
}

void AudioEngine::on(const StartListening& m) {
  // A start while capture is open changes nothing and sends no status, even if it names another
  // device.
  if (m_capture) return;
  CaptureOpening opening = openCapture(*m_host, m.device, m_instrument, m_origin, m_clock);
  if (!opening.state) {
    sendStatus(false, outputOpen(), 0.0f, std::nullopt, opening.failure);
    return;
  }
  m_capture = std::move(opening.state);
  sendStatus(true, outputOpen(), m_capture->sampleRate(), m_capture->deviceName(), std::nullopt);
}

void AudioEngine::on(const StopListening&) {
  // Collects the capture's slip while it still exists, so that the next tick can carry it.
  noteSlips();
  m_capture.reset();
  sendStatus(false, outputOpen(), 0.0f, std::nullopt, std::nullopt);
}

void AudioEngine::on(const StartMetronome& m) {
  if (const auto failure = ensureOutput()) {
    sendStatus(listening(), false, 0.0f, std::nullopt, failure);
    return;
  }
  const float sr = m_output->sampleRate();
  // Frames per beat, rounded down: 48000 Hz at 120 bpm gives 24000, and 44100 Hz at 208 bpm gives
  // 12721.
  const std::uint64_t samplesPerBeat = toFrames(static_cast<double>(sr) * 60.0 / static_cast<double>(m.bpm));
  m_output->push(OutputCommand::startMetronome(m.beatsPerBar, countInBeats(m.countInBars, m.beatsPerBar),
                                               samplesPerBeat));
  sendStatus(listening(), true, sr, std::nullopt, std::nullopt);
}

void AudioEngine::on(const StopMetronome&) {
  // The output stream itself stays open, ready for tones and melodies.
  if (m_output) m_output->push(OutputCommand::stopMetronome());
  sendStatus(listening(), false, 0.0f, std::nullopt, std::nullopt);
}

float AudioEngine::toneFrequency(std::int32_t qIndex) const {
  // The subtraction is done in 64 bits because a qIndex near the 32-bit minimum would overflow.
  // There are 24 steps to the octave and 138 is the reference pitch: with 440 Hz, 162 gives 880 Hz
  // and 114 gives 220 Hz.
  const auto steps = static_cast<float>(static_cast<std::int64_t>(qIndex) - 138);
  return std::exp2(steps / 24.0f) * m_referencePitch;
}

void AudioEngine::on(const PlayTone& m) {
  if (ensureOutput()) return;
  m_output->push(OutputCommand::tone(toneFrequency(m.qIndex), m.millis));
}

void AudioEngine::on(const PlayMelody& m) {
  if (ensureOutput()) return;
  const double sr = m_output->sampleRate();
  for (const MelodyNoteArg& note : m.notes) {
    // Each offset is computed from the note's own time, so rounding does not build up along the
    // melody: 500 ms at 48000 Hz is frame 24000.
    const std::uint64_t offset = toFrames(static_cast<double>(note.atMillis) * sr / 1000.0);
    m_output->push(OutputCommand::melodyNote(toneFrequency(note.qIndex), note.millis, offset));
  }
}

void AudioEngine::on(const StopMelody&) {
  if (m_output) m_output->push(OutputCommand::clearMelody());
}

// Frequencies are computed when a sound is pushed, so this affects later tones and notes only.
void AudioEngine::on(const SetReferencePitch& m) { m_referencePitch = m.hz; }

void AudioEngine::on(const SetInstrument& m) {
  // Stored even without a capture, because openCapture() is given these settings at the next
  // start.
  m_instrument = InstrumentSettings{m.minHz, m.maxHz, m.onsetFloor, m.onsetSensitivity};
  if (m_capture) m_capture->applyInstrument(m_instrument);
}

void AudioEngine::on(const SetLatency& m) { m_latency = m.millis / 1000.0; }

void AudioEngine::on(const MeasureLatency&) {
  // The capture is tested first, so the output is not opened when there is nothing to hear the
  // probe with.
  if (!m_capture || ensureOutput()) {
    sendLatency(0.0, false);
    return;
  }
  m_output->push(OutputCommand::probe(1600.0f, 30));
  LatencyProbe probe;
  probe.deadline = now() + 0.5;
  // Six times the current level, with a floor of 0.002 on that level: silence gives a threshold of
  // 0.012, and a level of 0.005 gives 0.03.
  probe.threshold = 6.0f * std::max(m_capture->waitingRms().value_or(0.0f), 0.002f);
  m_probe = probe;
}

std::optional<std::string> AudioEngine::ensureOutput() {
  if (m_output) return std::nullopt;
  OutputOpening opening = openOutput(*m_host, m_origin, m_clock);
  if (!opening.state) return opening.failure;
  m_output = std::move(opening.state);
  return std::nullopt;
}

void AudioEngine::forwardSounds() {
  if (!m_output) return;
  m_output->drainSounds([&](const SoundRecord& sound, double t) {
    switch (sound.kind) {
      case SoundRecord::Kind::Beat:
        // Gathers the slips up to this beat; the exchange below then zeroes m_slip, so the next
        // tick starts afresh.
        noteSlips();
        emit(kMetronomeTickEvent,
             metronomeTickPayload(t, sound.beat, sound.bar, sound.countIn, std::exchange(m_slip, 0.0) * 1000.0));
        break;
      case SoundRecord::Kind::Tone:
        break;
      case SoundRecord::Kind::Probe:
        if (m_probe && !m_probe->t0) m_probe->t0 = t;
        break;
    }
  });
}

void AudioEngine::noteSlips() {
  if (m_output) m_slip = std::max(m_slip, m_output->takeSlip());
  if (m_capture) m_slip = std::max(m_slip, m_capture->takeSlip());
}

void AudioEngine::checkLatencyDeadline() {
  // Runs after the analysis in work(), so a frame analysed in the same round can still answer the
  // probe.
  if (m_probe && now() > m_probe->deadline) {
    m_probe.reset();
    sendLatency(0.0, false);
  }
}

void AudioEngine::pitchFrame(double t, double positionTime, const PitchResult& result, float rms) {
  const std::optional<float> f0 = result.voiced ? std::optional<float>(result.f0) : std::nullopt;
  emit(kPitchFrameEvent, pitchFramePayload(t, f0, result.conf, rms));
  // Loud frames count only once the output has reported the probe's start. With t0 at 2.000 s and
  // a frame positioned at 2.045 s the answer is 45 ms; a frame positioned before t0 gives 0.
  if (m_probe && m_probe->t0 && rms > m_probe->threshold) {
    const double millis = std::max(0.0, (positionTime - *m_probe->t0) * 1000.0);
    m_probe.reset();
    sendLatency(millis, true);
  }
}

void AudioEngine::onset(const Onset& onset) {
  emit(kOnsetEvent, onsetPayload(onset.t, onset.strength));
}

void AudioEngine::sendStatus(bool listening, bool metronome, float sampleRate,
                             const std::optional<std::string>& device, const std::optional<std::string>& message) {
  emit(kStatusEvent, statusPayload(listening, metronome, sampleRate, device, message));
}

void AudioEngine::sendLatency(double millis, bool ok) { emit(kLatencyEvent, latencyPayload(millis, ok)); }

void AudioEngine::emit(std::string_view name, std::string payload) {
  // An event that cannot be delivered (the window is closing) must not stop the audio thread.
  try {
    m_events->emit(name, std::move(payload));
  } catch (const std::exception&) {
  }
}

}  // namespace ludara::audio
