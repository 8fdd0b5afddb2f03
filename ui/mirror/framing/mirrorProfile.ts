// What the mirror does for each kind of instrument: whether it names the hands, measures them
// during a take, and may overrule the microphone.
import type { Instrument } from '../../model/instruments';

export interface MirrorProfile {
  roles: boolean;
  measurements: boolean;
  authority: boolean;
  handsAr: { fretting: string; picking: string } | null;
}

export function mirrorProfile(instrument: Pick<Instrument, 'excitation' | 'layout'>): MirrorProfile {
  if (instrument.excitation === 'plucked' && (instrument.layout === 'dastan' || instrument.layout === 'position')) {
    return { roles: true, measurements: true, authority: true, handsAr: { fretting: 'يد الزند', picking: 'يد الريشة' } };
  }
  if (instrument.excitation === 'bowed') {
    return { roles: true, measurements: false, authority: false, handsAr: { fretting: 'اليد على الرقبة', picking: 'يد القوس' } };
  }
  return { roles: false, measurements: false, authority: false, handsAr: null };
}
