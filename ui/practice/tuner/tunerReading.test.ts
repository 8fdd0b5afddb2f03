import { describe, expect, it } from 'vitest';
import { setNumeralMode } from '../../model/arabicText';
import { fiveCourseOud } from '../../model/instruments';
import { courseFrequencyText, frequencyText, tunerReading } from './tunerReading';

const cCourse = fiveCourseOud[4];

describe('tunerReading', () => {
  it('names sīkāh automatically as a half-flat E in tune', () => {
    const reading = tunerReading(320.24, null, 440);
    expect(reading.note?.solfege).toBe('مي');
    expect(reading.note?.accidental.id).toBe('halfFlat');
    expect(reading.note?.arabicName).toBe('سيكاه');
    expect(Math.abs(reading.cents!)).toBeLessThan(0.1);
    expect(reading.status).toBe('tuner.inTune');
  });

  it.each([
    ['sharp beyond the tolerance', 264, 15.6, 'tuner.tooHigh'],
    ['sharp within the tolerance', 262.8, 7.8, 'tuner.inTune'],
    ['flat', 258, -24.3, 'tuner.tooLow'],
    ['an octave low, unbounded', 130.81, -1200, 'tuner.tooLow'],
  ])('against the course دو: %s', (_why, hz, cents, status) => {
    const reading = tunerReading(hz, cCourse, 440);
    expect(reading.cents).toBeCloseTo(cents, 0);
    expect(reading.status).toBe(status);
    expect(reading.note?.latin).toBe('C4');
  });

  it('shows no note and waits while there is no sound, course or not', () => {
    for (const course of [null, cCourse]) {
      expect(tunerReading(null, course, 440)).toEqual({ note: null, cents: null, status: 'tuner.waiting' });
    }
  });

  it('follows the reference pitch', () => {
    const reading = tunerReading(442, null, 442);
    expect(reading.note?.latin).toBe('A4');
    expect(reading.cents).toBeCloseTo(0, 6);
  });
});

describe('texts', () => {
  it.each([
    [320.2437, 'arabic', '٣٢٠٫٢ هرتز'],
    [87.307, 'arabic', '٨٧٫٣ هرتز'],
    [440.04, 'arabic', '٤٤٠ هرتز'],
    [261.6256, 'western', '261.6 Hz'],
  ] as const)('frequency %s in %s digits', (hz, digits, text) => {
    expect(frequencyText(hz, digits)).toBe(text);
  });

  it.each([
    { mode: 'western' as const, texts: ['\u2066G3\u2069، 196 Hz', '\u2066C4\u2069، 262.8 Hz'] },
    // The note name stays as written; the frequency follows the numerals chosen.
    { mode: 'arabic' as const, texts: ['\u2066G3\u2069، ١٩٦ هرتز', '\u2066C4\u2069، ٢٦٢٫٨ هرتز'] },
  ])('writes a course button under the reference pitch in $mode numerals', ({ mode, texts }) => {
    setNumeralMode(mode);
    try {
      expect([courseFrequencyText(fiveCourseOud[3], 440), courseFrequencyText(cCourse, 442)]).toEqual(texts);
    } finally {
      setNumeralMode('arabic');
    }
  });
});
