import { describe, expect, it } from 'vitest';
import { beatSeconds, durationCode, isDottedCode, isRestCode } from './durations';

describe('durationCode', () => {
  it.each([
    { beats: 4, rest: false, tuplet: false, code: 'w' },
    { beats: 6, rest: false, tuplet: false, code: 'w' },
    { beats: 3, rest: false, tuplet: false, code: 'hd' },
    { beats: 2, rest: true, tuplet: false, code: 'hr' },
    { beats: 1.5, rest: false, tuplet: false, code: 'qd' },
    { beats: 1, rest: false, tuplet: false, code: 'q' },
    { beats: 0.75, rest: false, tuplet: false, code: '8d' },
    { beats: 0.5, rest: true, tuplet: false, code: '8r' },
    { beats: 0.25, rest: false, tuplet: false, code: '16' },
    { beats: 1 / 3, rest: false, tuplet: true, code: '8' },
    { beats: 2 / 3, rest: false, tuplet: true, code: 'q' },
    { beats: 1 / 3, rest: true, tuplet: true, code: '8r' },
  ])('$beats beats, rest $rest, triplet $tuplet → $code', ({ beats, rest, tuplet, code }) => {
    expect(durationCode(beats, rest, tuplet)).toBe(code);
  });

  it('reads dots and rests from codes', () => {
    expect([isDottedCode('qd'), isDottedCode('8dr'), isDottedCode('q'), isDottedCode('hr')]).toEqual([true, true, false, false]);
    expect([isRestCode('qr'), isRestCode('q')]).toEqual([true, false]);
  });

  it('times a beat', () => {
    expect(beatSeconds(120)).toBe(0.5);
  });
});
