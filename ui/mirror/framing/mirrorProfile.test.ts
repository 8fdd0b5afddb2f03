import { describe, expect, it } from 'vitest';
import { mirrorProfile } from './mirrorProfile';
import { instruments } from '../../model/instruments';

describe('mirror profile', () => {
  it.each([
    { id: 'oud', roles: true, measurements: true, authority: true, fretting: 'يد الزند' },
    { id: 'oud6', roles: true, measurements: true, authority: true, fretting: 'يد الزند' },
    { id: 'violin', roles: true, measurements: false, authority: false, fretting: 'اليد على الرقبة' },
    { id: 'qanun', roles: false, measurements: false, authority: false, fretting: null },
    { id: 'voice', roles: false, measurements: false, authority: false, fretting: null },
  ])('$id', ({ id, roles, measurements, authority, fretting }) => {
    const instrument = instruments.find((i) => i.id === id)!;
    const profile = mirrorProfile(instrument);
    expect({ roles: profile.roles, measurements: profile.measurements, authority: profile.authority }).toEqual({ roles, measurements, authority });
    expect(profile.handsAr?.fretting ?? null).toBe(fretting);
  });

  it('names a plucked instrument on positions like the oud', () => {
    expect(mirrorProfile({ excitation: 'plucked', layout: 'position' }).handsAr?.picking).toBe('يد الريشة');
  });
});
