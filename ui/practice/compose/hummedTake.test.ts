// A hummed phrase sung by a sampled voice: the MIDI phrase of bench/corpus/make_hum.py (jins rast
// on C4 with E half-flat, each note scooped into and wavering with vibrato) is rendered by
// fluidsynth, analysed by the Core's command-line analyser with the neutral detector profile the
// composing screen sends for a sung source, and transcribed with smoothing.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { instrumentById, neutralAudioProfile } from '../../model/instruments';
import type { OnsetIn } from '../grading/segmenter';
import type { SmoothFrame } from './smoothing';
import { stepLength } from './melodyEdit';
import { transcribe } from './transcribe';

const repoRoot = join(__dirname, '../../..');
const buildDir = process.env.LUDARA_BUILD_DIR ?? join(repoRoot, 'build');
const analyzer = [process.env.LUDARA_ANALYZE, join(buildDir, 'tools/analyze/ludara-analyze')]
  .find((path): path is string => !!path && existsSync(path));
const soundFont = '/usr/share/sounds/sf2/FluidR3_GM.sf2';
const fluidsynth = '/usr/bin/fluidsynth';
const missing = [analyzer ? null : 'ludara-analyze', existsSync(fluidsynth) ? null : 'fluidsynth', existsSync(soundFont) ? null : 'fluid-soundfont-gm']
  .filter((name) => name !== null);
if (missing.length > 0) console.warn(`hummedTake: skipped — missing ${missing.join(', ')}`);

interface Truth {
  bpm: number;
  notes: { q: number; beats: number }[];
}

type AnalysisEvent = { event: 'audio://pitch-frame'; payload: SmoothFrame } | { event: 'audio://onset'; payload: OnsetIn };

function renderAndAnalyse(folder: string): { truth: Truth; frames: SmoothFrame[]; onsets: OnsetIn[] } {
  const midi = join(folder, 'hum.mid');
  const wav = join(folder, 'hum.wav');
  const truth = JSON.parse(execFileSync('python3', [join(repoRoot, 'bench/corpus/make_hum.py'), midi], { encoding: 'utf8' })) as Truth;
  execFileSync(fluidsynth, ['-ni', '-R', '0', '-C', '0', '-r', '48000', '-g', '0.5', '-F', wav, '-T', 'wav', soundFont, midi], { stdio: 'ignore' });
  const { minF0Hz, maxF0Hz, onsetFloor, onsetSensitivity } = neutralAudioProfile;
  const profile = ['--min-hz', minF0Hz, '--max-hz', maxF0Hz, '--onset-floor', onsetFloor, '--onset-sensitivity', onsetSensitivity].map(String);
  const output = execFileSync(analyzer as string, [...profile, wav], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
  const events = output.split('\n').filter((line) => line.trim()).map((line) => JSON.parse(line) as AnalysisEvent);
  return {
    truth,
    frames: events.flatMap((e) => (e.event === 'audio://pitch-frame' ? [e.payload] : [])),
    onsets: events.flatMap((e) => (e.event === 'audio://onset' ? [e.payload] : [])),
  };
}

describe.skipIf(missing.length > 0)('a hummed take through ludara-analyze', () => {
  // Rendered before the tests rather than while they are collected: a skipped suite is still
  // collected, and the rendering would fail it for want of the analyser.
  let take: ReturnType<typeof renderAndAnalyse>;
  let folder = '';
  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'ludara-hum-'));
    take = renderAndAnalyse(folder);
  }, 120_000);
  afterAll(() => {
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it.each([
    ['hummed', 'voice'],
    ['sung', 'song'],
  ] as const)('is written, %s and smoothed, at the intended quarter tones, lengths and tempo', (_how, source) => {
    const melody = transcribe(take.frames, take.onsets, {
      source, bpm: null, refA4: 440, smooth: true, instrument: instrumentById('oud'),
    });
    const pitched = melody.notes.filter((n) => !n.rest);
    expect(pitched.map((n) => n.qIndex)).toEqual(take.truth.notes.map((n) => n.q));
    // Starts are heard a little late or early as each note is scooped into, so the guess may sit a step off.
    expect(Math.abs(melody.bpm - take.truth.bpm)).toBeLessThanOrEqual(4);
    expect(melody.bpmGuessed).toBe(true);
    // A note is written from its own sound, without the breath after it, so it may come out a step short.
    pitched.forEach((n, i) => expect([take.truth.notes[i].beats, stepLength(take.truth.notes[i].beats, -1)]).toContain(n.beats));
    for (const n of pitched) expect(Math.abs(n.centsOffset)).toBeLessThan(15);
    expect(melody.smoothing).toMatchObject({ idle: false, octavesRepaired: 0 });
    // Without smoothing the vibrato breaks notes into pieces: the pass is what writes the phrase whole.
    expect(melody.smoothing?.plainNotes).toBeGreaterThan(take.truth.notes.length);
    expect(melody.smoothing?.wobbleCents).toBeGreaterThan(5);
  });
});
