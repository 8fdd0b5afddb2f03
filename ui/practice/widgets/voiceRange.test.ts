import { describe, expect, it } from 'vitest';
import { frequencyOf } from '../../model/pitch';
import { VoiceRangeMessages, heldNote, referenceDriftWarning, sampleOf, takeHeldNote } from './voiceRange';

const steady = (q: number, n = 40) => Array.from({ length: n }, (_, i) => q + ((i % 5) - 2) * 0.05);

describe('sampleOf', () => {
  it.each([
    ['a confident voiced frame', { t: 0, f0: frequencyOf(127.2), conf: 0.9, rms: 0.1 }, 127.2],
    ['confidence just enough', { t: 0, f0: frequencyOf(120), conf: 0.7, rms: 0.1 }, 120],
    ['an unsure frame', { t: 0, f0: frequencyOf(120), conf: 0.69, rms: 0.1 }, null],
    ['silence', { t: 0, f0: null, conf: 0, rms: 0 }, null],
  ])('%s', (_why, frame, expected) => {
    const sample = sampleOf(frame, 440);
    if (expected === null) expect(sample).toBeNull();
    else expect(sample).toBeCloseTo(expected, 6);
  });
});

describe('heldNote', () => {
  it.each([
    ['1.9 s is too short however many samples', steady(110, 400), 1.9, { error: VoiceRangeMessages.tooShort }],
    ['19 samples are too few', steady(110, 19), 3, { error: VoiceRangeMessages.tooShort }],
    ['a spread of 45 cents is unsteady',
      Array.from({ length: 30 }, (_, i) => 110 + (i / 29) * 1.125), 3, { error: VoiceRangeMessages.unsteady }],
    ['a steady note gives its rounded median', steady(110.4), 3, { note: 110 }],
    ['exactly 2 s and 20 samples are enough', steady(131, 20), 2, { note: 131 }],
  ])('%s', (_why, samples, seconds, expected) => {
    expect(heldNote(samples, seconds)).toEqual(expected);
  });
});

describe('takeHeldNote', () => {
  it('holds the first note, refuses one that is not higher, then stores the range', () => {
    const first = takeHeldNote(null, 100, 440);
    expect(first).toEqual({ heldLow: 100 });
    expect(takeHeldNote(100, 100, 440)).toEqual({ heldLow: 100, error: VoiceRangeMessages.notHigher });
    expect(takeHeldNote(100, 96, 440)).toEqual({ heldLow: 100, error: VoiceRangeMessages.notHigher });
    expect(takeHeldNote(100, 140, 442)).toEqual({ heldLow: null, range: { low: 100, high: 140, refA4: 442 } });
  });
});

describe('referenceDriftWarning', () => {
  it.each([
    [null, 440, null],
    [{ low: 100, high: 140, refA4: 440 }, 444, null],
    [{ low: 100, high: 140, refA4: 440 }, 445,
      'قِيس مداك على مرجع 440 هرتز، وأنت الآن على 445 — أعد القياس ليبقى دقيقاً.'],
  ])('%j at %s Hz', (range, refA4, expected) => {
    expect(referenceDriftWarning(range, refA4)).toBe(expected);
  });
});
