// Synthetic hands for the mirror's tests: a palm whose centre and width are given exactly.
import type { HandDetection, Point } from '../types';

export function hand(centre: Point, width = 0.1, score = 1): HandDetection {
  const { x, y } = centre;
  const landmarks: Point[] = Array.from({ length: 21 }, () => ({ x, y }));
  landmarks[0] = { x, y: y + 2 * width };
  landmarks[5] = { x: x + width / 2, y: y - width };
  landmarks[17] = { x: x - width / 2, y: y - width };
  return { landmarks, score };
}

export function handWithout(index: number, centre: Point = { x: 0.5, y: 0.5 }): HandDetection {
  const full = hand(centre);
  return { ...full, landmarks: full.landmarks.map((p, i) => (i === index ? undefined : p)) };
}
