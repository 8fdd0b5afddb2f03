import { describe, expect, it } from 'vitest';
import { HandRoleDecider, neckAxis, rolesFromMovement, spreadOf } from './roles';
import { hand } from '../capture/testHands';
import type { HandDetection } from '../types';

const WIDTH = 0.1;

/** Four detections around (x, y) whose palm centres wander with a spread of `spread` palm widths. */
function moving(x: number, spread: number, y = 0.5): HandDetection[] {
  const a = spread * WIDTH;
  return [x + a, x - a, x + a, x - a].map((cx) => hand({ x: cx, y }, WIDTH));
}

const still = (x: number, n = 4): HandDetection[] => Array.from({ length: n }, () => hand({ x, y: 0.5 }, WIDTH));
const last = (h: HandDetection[]): HandDetection => h[h.length - 1];

describe('spread', () => {
  it.each([
    { name: 'still hand', history: still(0.3), spread: 0 },
    { name: 'wandering 0.05 palm widths', history: moving(0.3, 0.05), spread: 0.05 },
    { name: 'fewer than three centres', history: moving(0.3, 0.5).slice(0, 2), spread: 0 },
  ])('$name', ({ history, spread }) => {
    expect(spreadOf(history)).toBeCloseTo(spread, 9);
  });
});

describe('roles from movement', () => {
  it.each<{ name: string; histories: HandDetection[][]; picking: number | null; fretting: number | null }>([
    { name: 'spreads 0.05 and 0.04: unknown', histories: [moving(0.2, 0.05), moving(0.7, 0.04)], picking: null, fretting: null },
    { name: 'spreads 0.05 and 0.03: the first picks', histories: [moving(0.2, 0.05), moving(0.7, 0.03)], picking: 0, fretting: 1 },
    { name: 'order does not matter', histories: [moving(0.2, 0.03), moving(0.7, 0.05)], picking: 1, fretting: 0 },
    { name: 'largest spread below 0.02: unknown', histories: [moving(0.2, 0.019), still(0.7)], picking: null, fretting: null },
    { name: 'one hand: unknown', histories: [moving(0.2, 0.5)], picking: null, fretting: null },
    { name: 'a hand with two detections does not count', histories: [moving(0.2, 0.5), still(0.7, 2)], picking: null, fretting: null },
    { name: 'a third hand: the two largest spreads count', histories: [still(0.1), moving(0.4, 0.3), moving(0.8, 0.1)], picking: 1, fretting: 2 },
  ])('$name', ({ histories, picking, fretting }) => {
    const roles = rolesFromMovement(histories);
    expect(roles.known).toBe(picking !== null);
    expect(roles.picking).toBe(picking === null ? null : last(histories[picking]));
    expect(roles.fretting).toBe(fretting === null ? null : last(histories[fretting]));
  });
});

describe('HandRoleDecider remembers the side', () => {
  // The picking hand moved on the right (larger x) once; afterwards both hands hold still.
  const learn = (decider: HandRoleDecider) => decider.update([still(0.3), moving(0.7, 0.5)]);

  it.each<{ name: string; after: HandDetection[][]; picking: number | null }>([
    { name: 'still hands 0.2 apart: the larger x picks', after: [still(0.6), still(0.4)], picking: 0 },
    { name: 'order of the tracks does not matter', after: [still(0.4), still(0.6)], picking: 1 },
    { name: 'still hands 0.1 apart: unknown', after: [still(0.45), still(0.55)], picking: null },
    { name: 'one hand: unknown', after: [still(0.45)], picking: null },
    { name: 'three hands: unknown', after: [still(0.1), still(0.5), still(0.9)], picking: null },
    { name: 'a single detection per hand is enough', after: [still(0.2, 1), still(0.8, 1)], picking: 1 },
  ])('$name', ({ after, picking }) => {
    const decider = new HandRoleDecider();
    expect(learn(decider).known).toBe(true);
    const roles = decider.update(after);
    expect(roles.known).toBe(picking !== null);
    if (picking !== null) {
      expect(roles.picking).toBe(last(after[picking]));
      expect(roles.fretting).toBe(last(after[1 - picking]));
    }
  });

  it.each<{ name: string; prime: (decider: HandRoleDecider) => void }>([
    { name: 'without a side learned', prime: () => {} },
    { name: 'after a reset', prime: (decider) => { learn(decider); decider.reset(); } },
    // Movement decided, but the hands were too close to say which side each is on.
    { name: 'when the moving hands were too close to learn a side', prime: (decider) => decider.update([still(0.5), moving(0.6, 0.5)]) },
  ])('still hands stay unknown $name', ({ prime }) => {
    const decider = new HandRoleDecider();
    prime(decider);
    expect(decider.update([still(0.3), still(0.7)]).known).toBe(false);
  });
});

describe('neck axis', () => {
  it.each([
    { name: 'from fretting to picking', fretting: 0.2, picking: 0.6, axis: { x: 1, y: 0 } },
    { name: 'pointing left', fretting: 0.6, picking: 0.2, axis: { x: -1, y: 0 } },
    { name: 'coincident palms have none', fretting: 0.5, picking: 0.5, axis: null },
  ])('$name', ({ fretting, picking, axis }) => {
    const roles = { fretting: hand({ x: fretting, y: 0.5 }), picking: hand({ x: picking, y: 0.5 }), known: true };
    const result = neckAxis(roles);
    if (axis === null) expect(result).toBeNull();
    else {
      expect(result!.x).toBeCloseTo(axis.x, 12);
      expect(result!.y).toBeCloseTo(axis.y, 12);
    }
  });

  it('is none while roles are unknown', () => {
    expect(neckAxis({ fretting: null, picking: null, known: false })).toBeNull();
  });
});
