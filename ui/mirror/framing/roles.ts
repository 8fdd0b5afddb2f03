// Tells the fretting hand from the picking hand by how they move: the picking hand wanders more.
// Once decided, the side of the picture each hand sits on is remembered, so that the roles survive
// moments when both hands hold still.
import { palmCentre, palmWidth, normalise } from '../capture/geometry';
import type { HandDetection, Point } from '../types';

export interface HandRoles {
  fretting: HandDetection | null;
  picking: HandDetection | null;
  known: boolean;
}

const UNKNOWN: HandRoles = { fretting: null, picking: null, known: false };
const MIN_HISTORY = 3;
const MIN_SPREAD = 0.02;
const SIDE_SEPARATION = 0.15;

function latest(history: readonly HandDetection[]): HandDetection {
  return history[history.length - 1];
}

/** A hand's recent wandering in its own palm widths: RMS distance of its palm centres from their mean. */
export function spreadOf(history: readonly HandDetection[]): number {
  const centres = history.map(palmCentre).filter((c): c is Point => c !== null);
  if (centres.length < 3) return 0;
  const mx = centres.reduce((s, c) => s + c.x, 0) / centres.length;
  const my = centres.reduce((s, c) => s + c.y, 0) / centres.length;
  const rms = Math.sqrt(centres.reduce((s, c) => s + (c.x - mx) ** 2 + (c.y - my) ** 2, 0) / centres.length);
  const widths = history.map(palmWidth).filter((w) => w > 1e-6);
  const meanWidth = widths.length === 0 ? 1 : widths.reduce((s, w) => s + w, 0) / widths.length;
  return rms / meanWidth;
}

export function rolesFromMovement(histories: readonly (readonly HandDetection[])[], ratio = 1.5): HandRoles {
  const ranked = histories
    .filter((history) => history.length >= MIN_HISTORY)
    .map((history) => ({ history, spread: spreadOf(history) }))
    .sort((a, b) => b.spread - a.spread);
  if (ranked.length < 2) return UNKNOWN;
  const [a, b] = ranked;
  if (a.spread < MIN_SPREAD || a.spread < ratio * b.spread) return UNKNOWN;
  return { picking: latest(a.history), fretting: latest(b.history), known: true };
}

export class HandRoleDecider {
  private side: 1 | -1 | null = null;

  update(histories: readonly (readonly HandDetection[])[], ratio = 1.5): HandRoles {
    const moved = rolesFromMovement(histories, ratio);
    if (moved.known) {
      this.remember(moved);
      return moved;
    }
    return this.side === null ? UNKNOWN : this.fromSide(histories, this.side);
  }

  reset(): void {
    this.side = null;
  }

  private remember(roles: HandRoles): void {
    const picking = roles.picking && palmCentre(roles.picking);
    const fretting = roles.fretting && palmCentre(roles.fretting);
    if (picking && fretting && Math.abs(picking.x - fretting.x) >= SIDE_SEPARATION) {
      this.side = Math.sign(picking.x - fretting.x) as 1 | -1;
    }
  }

  private fromSide(histories: readonly (readonly HandDetection[])[], side: 1 | -1): HandRoles {
    const seen = histories.filter((history) => history.length >= 1);
    if (seen.length !== 2) return UNKNOWN;
    const first = latest(seen[0]);
    const second = latest(seen[1]);
    const a = palmCentre(first);
    const b = palmCentre(second);
    if (!a || !b || Math.abs(a.x - b.x) < SIDE_SEPARATION) return UNKNOWN;
    return Math.sign(a.x - b.x) === side
      ? { picking: first, fretting: second, known: true }
      : { picking: second, fretting: first, known: true };
  }
}

/** The direction along the instrument's neck: from the fretting palm toward the picking palm. */
export function neckAxis(roles: HandRoles): Point | null {
  if (!roles.known || !roles.fretting || !roles.picking) return null;
  const from = palmCentre(roles.fretting);
  const to = palmCentre(roles.picking);
  if (!from || !to) return null;
  const v = { x: to.x - from.x, y: to.y - from.y };
  return Math.hypot(v.x, v.y) < 1e-6 ? null : normalise(v);
}
