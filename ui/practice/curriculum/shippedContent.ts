// The unit files built into the bundle: one JSON document per unit, read once at start-up.
import { type NumeralMode, numeralMode } from '../../model/arabicText';
import { type Curriculum, createCurriculum, loadCurriculum } from './curriculum';
import { withShownDigits } from './shownDigits';
import type { UnitFile } from './types';

// The files are ours and fixed at build time; their consistency is what the content check and
// its test on the shipped units guard.
const unitFiles = import.meta.glob<UnitFile>('../../../content/units/*/unit.json', { eager: true, import: 'default' });

export const shippedUnitFiles: readonly UnitFile[] = Object.values(unitFiles);

const byNumerals = new Map<NumeralMode, Curriculum>();

function curriculumIn(mode: NumeralMode): Curriculum {
  let shown = byNumerals.get(mode);
  if (!shown) {
    shown = createCurriculum(loadCurriculum(shippedUnitFiles.map((file) => withShownDigits(file, mode))));
    byNumerals.set(mode, shown);
  }
  return shown;
}

// Reads through to the curriculum written in the digits the settings choose at the moment of
// reading, so a screen opened after the setting changed shows the new digits.
export const curriculum: Curriculum = new Proxy({} as Curriculum, {
  get: (_, key) => Reflect.get(curriculumIn(numeralMode()), key),
});
