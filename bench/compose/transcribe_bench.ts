// Smoothing and transcription of a 60-second sung take, timed in Node. The worst take spans 220
// pitch states, the most the smoother accepts; the target is 100 ms per transcription.
import { instrumentById } from '../../ui/model/instruments';
import { frequencyOf } from '../../ui/model/pitch';
import { transcribe } from '../../ui/practice/compose/transcribe';
import type { SmoothFrame } from '../../ui/practice/compose/smoothing';

const HOP = 512 / 48000;
const TAKE_SECONDS = 60;
const TARGET_MS = 100;
const RUNS = 15;

/** A hummed phrase over an octave and a half: notes with vibrato, slides between them and breaths. */
function sungTake(widen: boolean): SmoothFrame[] {
  const phrase = [120, 124, 127, 130, 134, 137, 141, 144, 141, 137, 134, 130, 127, 124, 120, 113, 110, 113];
  let seed = 7;
  const noise = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648 - 0.5;
  };
  const frames: SmoothFrame[] = [];
  const count = Math.round(TAKE_SECONDS / HOP);
  for (let i = 0; i < count; i++) {
    const t = i * HOP;
    const place = t / 0.45;
    const within = place % 1;
    const target = phrase[Math.floor(place) % phrase.length];
    if (within > 0.92) {
      frames.push({ t, f0: null, conf: 0.1, rms: 0.005 });
      continue;
    }
    const vibrato = 0.5 * Math.sin(2 * Math.PI * 5.5 * t);
    frames.push({ t, f0: frequencyOf(target + vibrato + 0.1 * noise()), conf: 0.75 + 0.2 * noise(), rms: 0.1 });
  }
  if (widen) {
    // Two stray detections far apart stretch the states to the smoother's limit.
    const low = 60;
    frames[10] = { ...frames[10], f0: frequencyOf(low), conf: 0.9 };
    frames[20] = { ...frames[20], f0: frequencyOf(low + 215), conf: 0.9 };
  }
  return frames;
}

function timeOf(frames: readonly SmoothFrame[]): { median: number; notes: number; idle: boolean } {
  const options = { source: 'voice' as const, bpm: null, refA4: 440, smooth: true, instrument: instrumentById('oud') };
  const times: number[] = [];
  let melody = transcribe(frames, [], options);
  for (let run = 0; run < RUNS; run++) {
    const start = performance.now();
    melody = transcribe(frames, [], options);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[times.length >> 1], notes: melody.notes.length, idle: melody.smoothing?.idle ?? true };
}

let over = false;
for (const [name, widen] of [['typical take', false], ['take at 220 states', true]] as const) {
  const frames = sungTake(widen);
  const { median, notes, idle } = timeOf(frames);
  over ||= median > TARGET_MS;
  console.log(`${name}: ${frames.length} frames, ${notes} notes written, smoothing ${idle ? 'idle' : 'ran'}; median ${median.toFixed(1)} ms (target ≤ ${TARGET_MS} ms)`);
}
console.log(over ? 'OVER TARGET' : 'within target');
