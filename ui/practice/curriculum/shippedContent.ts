// The unit files built into the bundle: one JSON document per unit, read once at start-up.
import { createCurriculum, loadCurriculum } from './curriculum';
import type { UnitFile } from './types';

// The files are ours and fixed at build time; their consistency is what the content check and
// its test on the shipped units guard.
const unitFiles = import.meta.glob<UnitFile>('../../../content/units/*/unit.json', { eager: true, import: 'default' });

export const shippedUnitFiles: readonly UnitFile[] = Object.values(unitFiles);

export const curriculum = createCurriculum(loadCurriculum(shippedUnitFiles));
