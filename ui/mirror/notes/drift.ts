// How far the fretting hand crept along the neck during a take, in palm widths.
import { median } from './handStats';
import type { FrettingSample, Point } from '../types';

export interface DriftResult {
  /** Positive toward the bridge when measured along the neck axis. */
  driftPalms: number;
  notable: boolean;
  directionKnown: boolean;
  samples: number;
}

const LEAST_SAMPLES = 6;
const END_SAMPLES = 3;
export const DRIFT_NOTABLE = 0.5;

/** The direction along which the palm centres spread most; none when they do not spread. */
export function principalAxis(points: readonly Point[]): Point | null {
  if (points.length < 2) return null;
  const mx = points.reduce((s, p) => s + p.x, 0) / points.length;
  const my = points.reduce((s, p) => s + p.y, 0) / points.length;
  let sxx = 0;
  let syy = 0;
  let sxy = 0;
  for (const p of points) {
    sxx += (p.x - mx) ** 2;
    syy += (p.y - my) ** 2;
    sxy += (p.x - mx) * (p.y - my);
  }
  if (sxx + syy < 1e-12) return null;
  const angle = 0.5 * Math.atan2(2 * sxy, sxx - syy);
  return { x: Math.cos(angle), y: Math.sin(angle) };
}

export function drift(samples: readonly FrettingSample[], neck: Point | null = null): DriftResult {
  const none: DriftResult = { driftPalms: 0, notable: false, directionKnown: false, samples: samples.length };
  if (samples.length < LEAST_SAMPLES) return none;
  const axis = neck ?? principalAxis(samples.map((s) => s.centre));
  if (!axis) return none;
  const width = median(samples.map((s) => s.palmWidth));
  if (width < 1e-9) return none;
  const along = samples.map((s) => s.centre.x * axis.x + s.centre.y * axis.y);
  const driftPalms = (median(along.slice(-END_SAMPLES)) - median(along.slice(0, END_SAMPLES))) / width;
  return { driftPalms, notable: Math.abs(driftPalms) >= DRIFT_NOTABLE, directionKnown: neck !== null, samples: samples.length };
}
