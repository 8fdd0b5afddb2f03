import { describe, expect, it } from 'vitest';
import { instrumentById } from '../../model/instruments';
import { defaultSmoothingParams } from './smoothing';
import { smoothingParamsFor, sourceConfig, transcribe } from './transcribe';
import { sungFrames } from './testTakes';

const oud = instrumentById('oud');
const violin = instrumentById('violin');

describe('sourceConfig', () => {
  it.each([
    ['voice', oud, { minConfidence: 0.7, minNoteSeconds: 0.14, segmentToleranceCents: 35 }],
    ['song', oud, { minConfidence: 0.62, minNoteSeconds: 0.12, segmentToleranceCents: 35 }],
    ['oud', oud, { minConfidence: 0.85, segmentToleranceCents: oud.audio.segmentToleranceCents, onsetsSeparateNotes: true }],
    ['oud', violin, { segmentToleranceCents: violin.audio.segmentToleranceCents, onsetsSeparateNotes: false }],
  ] as const)('%s on the %s', (source, instrument, expected) => {
    expect(sourceConfig(source, instrument)).toMatchObject(expected);
  });
});

describe('smoothingParamsFor', () => {
  it.each([
    ['voice', {}, 0.6],
    ['song', {}, 1],
    ['song', { breathQuiet: 0.4 }, 0.4],
  ] as const)('%s with %o judges breaths at %s', (source, changes, breathQuiet) => {
    expect(smoothingParamsFor(source, changes)).toEqual({ ...defaultSmoothingParams, breathQuiet });
  });
});

describe('transcribe', () => {
  // Two equal notes struck one after the other, with no gap between them.
  const struck = sungFrames([{ pitch: 120, seconds: 0.5, conf: 0.95 }, { pitch: 120, seconds: 0.5, conf: 0.95 }]);
  const attack = [{ t: struck[47].t }];

  it.each([
    ['the oud parts the notes at the attack', 'oud', 2],
    ['a hum ignores attacks', 'voice', 1],
    ['a song ignores attacks', 'song', 1],
  ] as const)('%s', (_why, source, count) => {
    const melody = transcribe(struck, attack, { source, bpm: 60, refA4: 440, smooth: false, instrument: oud });
    expect(melody.notes.filter((n) => !n.rest)).toHaveLength(count);
    expect(melody).toMatchObject({ bpm: 60, bpmGuessed: false });
  });

  it.each([
    ['a hum is smoothed and reports its plain count', 'voice', true, true],
    ['a hum is not smoothed with the switch off', 'voice', false, false],
    ['the oud is never smoothed', 'oud', true, false],
  ] as const)('%s', (_why, source, smooth, reported) => {
    const frames = sungFrames([{ pitch: 120, seconds: 0.3 }, { pitch: 144, seconds: 0.1 }, { pitch: 120, seconds: 0.3 }]);
    const melody = transcribe(frames, [], { source, bpm: null, refA4: 440, smooth, instrument: oud });
    expect(melody.smoothing !== undefined).toBe(reported);
    if (melody.smoothing) {
      expect(melody.smoothing.plainNotes).toBe(2);
      expect(melody.notes.map((n) => n.qIndex)).toEqual([120]);
    }
  });
});
