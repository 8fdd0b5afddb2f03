// The mirror panel's sizes and its resting place while docked.

export const MIRROR_SIZES = [0.22, 0.31, 0.42, 0.55, 0.68, 0.8] as const;

/** Index of the size nearest to the setting; the smaller one on a tie. */
export function currentSizeIndex(setting: number): number {
  let best = 0;
  MIRROR_SIZES.forEach((size, i) => {
    if (Math.abs(size - setting) < Math.abs(MIRROR_SIZES[best] - setting)) best = i;
  });
  return best;
}

/** The neighbouring size one step smaller (−1) or bigger (+1), or null at the end of the list. */
export function neighbourSize(setting: number, step: -1 | 1): number | null {
  return MIRROR_SIZES[currentSizeIndex(setting) + step] ?? null;
}

export interface Size {
  width: number;
  height: number;
}

const fraction = (v: number): number => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);

export function restingPlace(dockX: number, dockY: number, window: Size, card: Size): { left: number; top: number } {
  return {
    left: Math.round(fraction(dockX) * Math.max(0, window.width - card.width)),
    top: Math.round(fraction(dockY) * Math.max(0, window.height - card.height)),
  };
}

/** Where a dragged card was let go, as fractions of the free space. */
export function dockFractions(left: number, top: number, window: Size, card: Size): { dockX: number; dockY: number } {
  const share = (at: number, free: number) => (free > 0 ? fraction(at / free) : 0);
  return { dockX: share(left, window.width - card.width), dockY: share(top, window.height - card.height) };
}
