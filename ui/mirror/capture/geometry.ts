// Hand quantities computed on the landmarker's normalised image coordinates, without correcting
// for the image's aspect ratio: every length is later divided by a palm width measured the same way.
import type { HandAxes, HandDetection, Point } from '../types';

export const WRIST = 0;
export const INDEX_MCP = 5;
export const MIDDLE_MCP = 9;
export const RING_MCP = 13;
export const PINKY_MCP = 17;

export type PalmTriangle = readonly [wrist: Point, index: Point, pinky: Point];

export function distance(a: Point, b: Point): number {
  return Math.hypot(a.x - b.x, a.y - b.y);
}

export function normalise(v: Point): Point {
  const length = Math.hypot(v.x, v.y);
  return length < 1e-9 ? { x: 0, y: 0 } : { x: v.x / length, y: v.y / length };
}

function midpoint(a: Point, b: Point): Point {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

export function palmTriangle(hand: HandDetection): PalmTriangle | null {
  const wrist = hand.landmarks[WRIST];
  const index = hand.landmarks[INDEX_MCP];
  const pinky = hand.landmarks[PINKY_MCP];
  return wrist && index && pinky ? [wrist, index, pinky] : null;
}

export function palmCentre(hand: HandDetection): Point | null {
  const triangle = palmTriangle(hand);
  if (!triangle) return null;
  const [a, b, c] = triangle;
  return { x: (a.x + b.x + c.x) / 3, y: (a.y + b.y + c.y) / 3 };
}

/** The mean of the hand's landmarks that were found, or none. */
export function handCentre(hand: HandDetection): Point | null {
  const found = hand.landmarks.filter((p): p is Point => p !== undefined);
  if (found.length === 0) return null;
  return { x: found.reduce((sum, p) => sum + p.x, 0) / found.length, y: found.reduce((sum, p) => sum + p.y, 0) / found.length };
}

export function palmWidth(hand: HandDetection): number {
  const triangle = palmTriangle(hand);
  return triangle ? distance(triangle[1], triangle[2]) : 0;
}

export function handAxes(hand: HandDetection): HandAxes | null {
  const triangle = palmTriangle(hand);
  const centre = palmCentre(hand);
  if (!triangle || !centre) return null;
  const [wrist, index, pinky] = triangle;
  const knuckles = midpoint(index, pinky);
  const width = distance(index, pinky);
  const scale = distance(wrist, knuckles);
  if (width < 1e-6 || scale < 1e-6) return null;
  return {
    centre,
    axisX: normalise({ x: knuckles.x - wrist.x, y: knuckles.y - wrist.y }),
    axisY: normalise({ x: index.x - pinky.x, y: index.y - pinky.y }),
    width,
    scale,
  };
}

/** A point `reach` palm lengths from the palm centre toward the fingers. */
export function reachPoint(axes: HandAxes, reach: number): Point {
  return {
    x: axes.centre.x + axes.axisX.x * reach * axes.scale,
    y: axes.centre.y + axes.axisX.y * reach * axes.scale,
  };
}

/** Where the picking hand holds the pick: past the knuckles, toward the index side. */
export function pickPoint(hand: HandDetection): Point | null {
  const axes = handAxes(hand);
  const wrist = hand.landmarks[WRIST];
  if (!axes || !wrist) return null;
  return {
    x: wrist.x + axes.axisX.x * 1.6 * axes.scale + axes.axisY.x * 0.4 * axes.scale,
    y: wrist.y + axes.axisX.y * 1.6 * axes.scale + axes.axisY.y * 0.4 * axes.scale,
  };
}
