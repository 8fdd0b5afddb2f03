// A played take through the real analysis: a WAV of the C major scale an octave below middle C
// with the third note a quarter tone flat goes through the Core's command-line analyser, and its
// pitch frames and onsets are graded as the play-exercise screen grades them.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { instrumentById } from '../../model/instruments';
import type { PlayExercise } from '../curriculum/types';
import { frequencyOf } from '../../model/pitch';
import { gradeBestTry } from './bestTry';
import { exerciseGradingConfig } from './config';
import { LiveTracker } from './liveTracker';
import { type FrameIn, type OnsetIn, segmentTake } from './segmenter';
import { targetsOf } from './targets';
import { wavBytes } from '../../../tests/support/wav.mjs';

const repoRoot = join(__dirname, '../../..');
const buildDir = process.env.LUDARA_BUILD_DIR ?? join(repoRoot, 'build');
const candidates = [process.env.LUDARA_ANALYZE, join(buildDir, 'tools/analyze/ludara-analyze')]
  .filter((path): path is string => !!path);
const analyzer = candidates.find((path) => existsSync(path));
if (!analyzer) {
  console.warn(`recordedTake: skipped — no ludara-analyze at ${candidates.join(', ')}; build it or set LUDARA_ANALYZE`);
}

const SAMPLE_RATE = 48000;
const exercise: PlayExercise = {
  id: 'u0-e8-play-do-major', type: 'play', titleAr: 'اعزف سلم دو الكبير على العود',
  scaleId: 'major_do', octaveShift: -1, direction: 'ascending',
};

/** A plucked-string stand-in: a click, four harmonics with a 4 ms attack and an exponential decay, a faint noise floor. */
function renderTake(notes: readonly { qIndex: number; cents: number }[], noteSeconds: number, leadSeconds: number): Int16Array {
  const noteLength = Math.round(noteSeconds * SAMPLE_RATE);
  const lead = Math.round(leadSeconds * SAMPLE_RATE);
  const samples = new Int16Array(lead * 2 + notes.length * noteLength);
  let seed = 12345;
  const noise = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648 - 0.5;
  };
  for (let i = 0; i < samples.length; i++) samples[i] = Math.round(noise() * 0.002 * 32767);
  notes.forEach(({ qIndex, cents }, n) => {
    const f0 = frequencyOf(qIndex) * 2 ** (cents / 1200);
    for (let i = 0; i < noteLength; i++) {
      const t = i / SAMPLE_RATE;
      const envelope = Math.min(t / 0.004, 1) * Math.exp(-2.2 * t) * Math.min((noteLength - i) / (0.01 * SAMPLE_RATE), 1);
      let value = 0;
      for (let k = 1; k <= 4; k++) value += Math.sin(2 * Math.PI * k * f0 * t) / k;
      // The pluck itself: a short broadband click, what the onset detector keys on.
      const pluck = noise() * Math.exp(-t / 0.003);
      samples[lead + n * noteLength + i] += Math.round((0.35 * envelope * value + 0.5 * pluck) * 32767);
    }
  });
  return samples;
}

type AnalysisEvent = { event: 'audio://pitch-frame'; payload: FrameIn } | { event: 'audio://onset'; payload: OnsetIn };

/** The analyser's JSON lines: one event envelope per line, in the order the page would receive them. */
function readEvents(text: string): AnalysisEvent[] {
  return text.split('\n').filter((line) => line.trim()).map((line) => JSON.parse(line) as AnalysisEvent);
}

describe.skipIf(!analyzer)('a recorded take through ludara-analyze', () => {
  const folder = mkdtempSync(join(tmpdir(), 'ludara-take-'));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it('grades the quarter-tone-flat third as a wrong note named with its letter', () => {
    const targets = targetsOf(exercise);
    const played = targets.map((t, i) => ({ qIndex: t.qIndex, cents: i === 2 ? -50 : 3 }));
    const wav = join(folder, 'do-major.wav');
    writeFileSync(wav, wavBytes(renderTake(played, 0.6, 0.3), SAMPLE_RATE));
    // The detector profile the screen would send to the Core with set_instrument.
    const instrument = instrumentById('oud');
    const { minF0Hz, maxF0Hz, onsetFloor, onsetSensitivity } = instrument.audio;
    const profile = ['--min-hz', minF0Hz, '--max-hz', maxF0Hz, '--onset-floor', onsetFloor, '--onset-sensitivity', onsetSensitivity].map(String);
    const output = execFileSync(analyzer as string, [...profile, wav], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
    const events = readEvents(output);
    const frames = events.flatMap((e) => (e.event === 'audio://pitch-frame' ? [e.payload] : []));
    const onsets = events.flatMap((e) => (e.event === 'audio://onset' ? [e.payload] : []));
    expect(frames.length).toBeGreaterThan(400);
    // One attack per note, at its pluck (notes start every 0.6 s after 0.3 s of silence).
    expect(onsets).toHaveLength(targets.length);
    for (const [i, onset] of onsets.entries()) expect(Math.abs(onset.t - (0.3 + i * 0.6))).toBeLessThan(0.03);

    const config = exerciseGradingConfig(instrument, exercise);
    const notes = segmentTake(frames, onsets, config, 440);
    const best = gradeBestTry(notes, targets, config, exercise.titleAr, false);
    const { verdicts } = best.result;
    expect(verdicts.map((v) => v.outcome)).toEqual(['matched', 'matched', 'wrong', 'matched', 'matched', 'matched', 'matched', 'matched']);
    expect(verdicts[2].played?.qIndex).toBe(targets[2].qIndex - 1);
    expect(verdicts[2].messageAr).toBe('عزفت مي نصف بيمول — سيكاه بدل مي — بوسليك — الفرق ربع تون، وهو نغمة أخرى تماماً في الموسيقى العربية');
    for (const v of verdicts.filter((v) => v.outcome === 'matched')) expect(Math.abs(v.centsError as number)).toBeLessThan(10);
    expect(best.result.extras).toEqual([]);
    expect(best.result.score).toBe(91);
    expect(best.result.passed).toBe(true);
    expect(best.freePlay).toBe(false);

    // Followed live, the flat third is held as a wrong note until the fourth is heard, which
    // skips it; every other note is marked as it ends.
    const live = new LiveTracker(targets, config, 440, exercise.titleAr, false);
    for (const e of events) {
      if (e.event === 'audio://pitch-frame') live.step(e.payload);
      else live.onset(e.payload);
    }
    expect(live.finish().score).toBe(91);
    expect(live.state()).toMatchObject({
      status: 'done', degrees: ['ممتاز', 'ممتاز', 'skipped', 'ممتاز', 'ممتاز', 'ممتاز', 'ممتاز', 'ممتاز'],
    });
  });
});
