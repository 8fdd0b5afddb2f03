import { describe, expect, it } from 'vitest';
import { fractionalIndexOf } from '../../model/pitch';
import { defaultGradingConfig } from '../grading/config';
import { segmentTake } from '../grading/segmenter';
import { defaultSmoothingParams, smoothFrames, type SmoothingParams } from './smoothing';
import { sungFrames, type Stretch } from './testTakes';

const voice = { ...defaultGradingConfig, minConfidence: 0.7, minNoteSeconds: 0.14, segmentToleranceCents: 35 };
const params = (changes: Partial<SmoothingParams> = {}): SmoothingParams => ({ ...defaultSmoothingParams, ...changes });

function smoothedNotes(stretches: readonly Stretch[], changes: Partial<SmoothingParams> = {}) {
  const smoothed = smoothFrames(sungFrames(stretches), 440, params(changes), voice.minConfidence);
  return { ...smoothed, notes: segmentTake(smoothed.frames, [], voice, 440) };
}

describe('smoothFrames', () => {
  it('repairs a short octave jump inside a held note and writes the note once', () => {
    const { report, notes, frames } = smoothedNotes([
      { pitch: 120, seconds: 0.3 }, { pitch: 144, seconds: 0.1 }, { pitch: 120, seconds: 0.3 },
    ]);
    const jump = Math.round(0.1 / 0.0107);
    expect(report.octavesRepaired).toBe(jump);
    expect(notes.map((n) => n.qIndex)).toEqual([120]);
    expect(frames.every((f) => f.f0 !== null && Math.abs(fractionalIndexOf(f.f0) - 120) < 1e-9)).toBe(true);
  });

  it.each([
    ['a quiet dip is a breath inside the note', {}, 0.02, [120], 1],
    ['a dip as loud as the hum parts two notes', {}, 0.08, [120, 120], 0],
    ['with no breath allowed the dip parts two notes', { breathSeconds: 0 }, 0.02, [120, 120], 0],
    ['with the quiet test off even a loud dip is a breath', { breathQuiet: 1 }, 0.08, [120], 1],
  ])('%s', (_why, changes, dipRms, expected, breaths) => {
    const { report, notes } = smoothedNotes([
      { pitch: 120.1, seconds: 0.4, rms: 0.1 }, { pitch: null, seconds: 0.05, rms: dipRms }, { pitch: 120.1, seconds: 0.4, rms: 0.1 },
    ], changes);
    expect(notes.map((n) => n.qIndex)).toEqual(expected);
    expect(report.breathsBridged).toBe(breaths);
  });
});

describe('smoothFrames judges each run', () => {
  const ramp = (from: number, span: number) => (k: number, n: number) => from + (span * k) / (n - 1);
  const framed = (middle: Stretch): Stretch[] => [{ pitch: null, seconds: 0.2 }, middle, { pitch: null, seconds: 0.2 }];

  it.each([
    ['a 0.5 s run whose last third lies 1.5 steps above its first drifts', framed({ pitch: ramp(119.25, 1.5), seconds: 0.5 }), { change: 6 }, 1, 0],
    ['a slide of 0.8 steps drifts past a tight limit', framed({ pitch: ramp(119.6, 0.8), seconds: 0.5 }), { driftMax: 0.4 }, 1, 0],
    ['the same slide is one note under the default limit', framed({ pitch: ramp(119.6, 0.8), seconds: 0.5 }), {}, 0, 1],
    ['a vibrato around its centre wobbles and stays', [{ pitch: (k: number) => 120 + 0.6 * Math.sin(k * 0.0107 * 2 * Math.PI * 5.5), seconds: 1 }], {}, 0, 1],
  ])('%s', (_why, stretches, changes, drifting, runs) => {
    const frames = sungFrames(stretches);
    const voiced = frames.filter((f, i) => f.f0 !== null && frames[Math.max(0, i - 2)].conf >= 0.3).length;
    const { report } = smoothFrames(frames, 440, params(changes), 0.7);
    expect(report.drifting).toBe(drifting);
    expect(report.steadyRuns).toBe(runs);
    expect(report.slides).toBe(drifting ? voiced : 0);
  });

  it.each([
    ['five short pieces within a step merge into one note', [120, 121, 120, 121, 120], 1, [120]],
    // The first piece loses two frames to the confidence lag and is then too short to keep.
    ['three short pieces are too few to merge', [120, 121, 120], 0, [121, 120]],
  ])('%s', (_why, pieces, merged, steadyPitches) => {
    const stretches = [{ pitch: null, seconds: 0.2 }, ...pieces.map((pitch) => ({ pitch, seconds: 0.08 })), { pitch: null, seconds: 0.2 }];
    const { report, frames } = smoothFrames(sungFrames(stretches), 440, params(), 0.7);
    expect(report.wobblesMerged).toBe(merged);
    const centres = frames.filter((f) => f.f0 !== null).map((f) => fractionalIndexOf(f.f0 as number));
    expect(centres.filter((x, i) => i === 0 || x !== centres[i - 1]).map((x) => Math.round(x))).toEqual(steadyPitches);
  });

  it.each([
    ['two frames', [{ pitch: 120, seconds: 0.02 }]],
    ['two voiced frames', [{ pitch: 120, seconds: 0.02 }, { pitch: null, seconds: 0.3 }]],
    ['a take spanning more than 220 quarter tones', [{ pitch: 60, seconds: 0.2 }, { pitch: 279, seconds: 0.2 }]],
  ])('leaves %s unchanged and idle', (_why, stretches) => {
    const frames = sungFrames(stretches);
    const smoothed = smoothFrames(frames, 440, params(), 0.7);
    expect(smoothed.report.idle).toBe(true);
    expect(smoothed.frames).toEqual(frames);
  });

  it('works on a take spanning exactly 220 states', () => {
    expect(smoothFrames(sungFrames([{ pitch: 60, seconds: 0.2 }, { pitch: 275, seconds: 0.2 }]), 440, params(), 0.7).report.idle).toBe(false);
  });

  it.each([
    ['a confident hum lifts its weak frames and counts its breath', 0.9, 0.9, 1],
    ['a hum below the gate keeps its weak frames and its breath is not counted', 0.65, 0.4, 0],
  ])('%s', (_why, conf, weakAfter, breaths) => {
    const stretches: Stretch[] = [
      { pitch: 120, seconds: 0.3, conf }, { pitch: 120, seconds: 0.05, conf: 0.4 }, { pitch: null, seconds: 0.05, rms: 0 }, { pitch: 120, seconds: 0.3, conf },
    ];
    const { report, frames } = smoothFrames(sungFrames(stretches), 440, params(), 0.7);
    expect(report.breathsBridged).toBe(breaths);
    const weak = frames.slice(Math.round(0.3 / 0.0107) + 2, Math.round(0.35 / 0.0107));
    expect(weak.map((f) => f.conf)).toEqual(weak.map(() => weakAfter));
  });
});
