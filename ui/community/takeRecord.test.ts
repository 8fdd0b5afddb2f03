import { describe, expect, it } from 'vitest';
import { takeRecord } from './takeRecord';

describe('takeRecord', () => {
  it.each([
    [{ t: 1.234567, f0: 220.456, conf: 0.98765 }, { t: 1.2346, f0: 220.46, conf: 0.988 }],
    [{ t: 0.00004, f0: null, conf: 0.1 }, { t: 0, f0: null, conf: 0.1 }],
  ])('rounds %j', (frame, expected) => {
    const record = takeRecord({ instrumentId: 'oud', exerciseId: 'e', score: 90, gradedAt: new Date(0), frames: [frame], onsets: [] });
    expect(record.frames).toEqual([expected]);
  });

  it('carries only the fields of a take record', () => {
    const record = takeRecord({ instrumentId: 'oud', exerciseId: 'e', score: 90, gradedAt: new Date(0), frames: [], onsets: [{ t: 1, strength: 2 }] });
    expect(Object.keys(record).sort()).toEqual(['appVersion', 'consentedAt', 'exerciseId', 'frames', 'instrumentId', 'onsets', 'score']);
    expect(record.consentedAt).toBe('1970-01-01T00:00:00.000Z');
  });
});
