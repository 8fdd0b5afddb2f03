import { describe, expect, it } from 'vitest';
import { coreSettingsToSend, instrumentStatusKey, stepTempo, usageLogKey } from './settingsModel';
import { instrumentById } from '../../model/instruments';
import { defaultSettings } from './progressStore';

describe('stepTempo', () => {
  it.each([
    [60, 1, 64], [60, -1, 56], [208, 1, 208], [206, 1, 208], [40, -1, 40], [42, -1, 40],
  ] as Array<[number, 1 | -1, number]>)('%i by %i gives %i', (bpm, direction, expected) => {
    expect(stepTempo(bpm, direction)).toBe(expected);
  });
});

describe('instrumentStatusKey', () => {
  it.each([
    ['oud', 'instrument.lessonsFull'],
    ['violin', 'instrument.worksHere'],
    ['qanun', 'instrument.theoryOnly'],
    // Free play, but its takes are not graded until its sound is measured.
    ['voice', 'instrument.theoryOnly'],
    ['oud6', 'instrument.lessonsFull'],
  ])('%s', (id, key) => {
    expect(instrumentStatusKey(instrumentById(id))).toBe(key);
  });

  it('says soon for an instrument that cannot be chosen', () => {
    expect(instrumentStatusKey({ ...instrumentById('oud'), available: false })).toBe('instrument.soon');
  });
});

describe('coreSettingsToSend', () => {
  const base = defaultSettings();
  it.each([
    ['everything at start', undefined, base, ['referencePitch', 'instrument', 'latency']],
    ['nothing when unchanged', base, { ...base, digits: 'western' as const }, []],
    ['the reference pitch', base, { ...base, refA4: 442 }, ['referencePitch']],
    ['the instrument', base, { ...base, instrumentId: 'violin' }, ['instrument']],
    ['not an unknown id that reads as the oud', base, { ...base, instrumentId: 'banjo' }, []],
    ['the latency', base, { ...base, latencyMs: 31 }, ['latency']],
  ])('%s', (_name, previous, next, expected) => {
    expect(coreSettingsToSend(previous, next)).toEqual(expected);
  });
});

describe('usageLogKey', () => {
  it('is none while off and changes with what the log reports', () => {
    const on = { ...defaultSettings(), usageLog: true };
    expect(usageLogKey(defaultSettings())).toBeUndefined();
    expect(usageLogKey(on)).toBe(usageLogKey({ ...on, digits: 'western' }));
    expect(usageLogKey(on)).not.toBe(usageLogKey({ ...on, refA4: 441 }));
    expect(usageLogKey(on)).not.toBe(usageLogKey({ ...on, usageFrames: true }));
  });
});
