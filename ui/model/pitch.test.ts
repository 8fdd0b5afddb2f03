import { describe, expect, it } from 'vitest';
import { centsFrom, frequencyOf, nearestStep, octaveOf, pitchClassOf } from './pitch';

describe('nearestStep', () => {
  it.each([
    { hz: 440, ref: 440, q: 138, cents: 0 },
    { hz: 445, ref: 440, q: 138, cents: 19.56 },
    { hz: 415, ref: 415, q: 138, cents: 0 },
    { hz: 261.6256, ref: 440, q: 120, cents: 0 },
    // Exactly half-way: the upper step with −25, never the lower one with +25.
    { hz: frequencyOf(137.5), ref: 440, q: 138, cents: -25 },
    { hz: frequencyOf(126.5, 415), ref: 415, q: 127, cents: -25 },
    { hz: frequencyOf(137.49), ref: 440, q: 137, cents: 24.5 },
  ])('$hz Hz under $ref Hz → $q', ({ hz, ref, q, cents }) => {
    const step = nearestStep(hz, ref);
    expect(step.qIndex).toBe(q);
    expect(step.centsOffset).toBeCloseTo(cents, 1);
    expect(step.centsOffset).toBeGreaterThanOrEqual(-25);
    expect(step.centsOffset).toBeLessThan(25);
  });
});

describe('pitch arithmetic', () => {
  it.each([
    { q: 127, hz: 320.24 },
    { q: 120, hz: 261.63 },
    { q: 138, hz: 440 },
    { q: 162, hz: 880 },
  ])('frequencyOf($q) ≈ $hz', ({ q, hz }) => {
    expect(frequencyOf(q)).toBeCloseTo(hz, 2);
  });

  it('measures cents beyond a step without bound', () => {
    expect(centsFrom(440, 130)).toBeCloseTo(400, 6);
    expect(centsFrom(415, 138, 415)).toBeCloseTo(0, 6);
  });

  it.each([
    { q: 120, octave: 4, pc: 0 },
    { q: 119, octave: 3, pc: 23 },
    { q: 0, octave: -1, pc: 0 },
    { q: -1, octave: -2, pc: 23 },
    { q: 168, octave: 6, pc: 0 },
  ])('octave and pitch class of $q', ({ q, octave, pc }) => {
    expect(octaveOf(q)).toBe(octave);
    expect(pitchClassOf(q)).toBe(pc);
  });
});
