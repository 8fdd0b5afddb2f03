// The hand zoom's arithmetic: a steadied centre and size that follow one hand, and the crop of
// the video they select, kept inside the picture and in the view's proportions.
import { reachPoint } from '../capture/geometry';
import type { HandAxes, Point } from '../types';

export interface ZoomState {
  /** Normalised; none before the hand was first seen. */
  centre: Point | null;
  /** Fraction of the video width. */
  size: number;
  /** Seconds; when the hand was last lost, none while it is seen. */
  lostSince: number | null;
}

export interface Size {
  width: number;
  height: number;
}

export interface Crop {
  x: number;
  y: number;
  width: number;
  height: number;
}

const SMOOTHING = 0.12;
const SIZE_DEADBAND = 0.1;
const LOST_AFTER_S = 0.5;
export const REACH_STEP = 0.15;
export const REACH_MAX = 1.8;

export const initialZoom = (): ZoomState => ({ centre: null, size: 1, lostSince: null });

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

/** Three palm widths of picture around the hand, never less than 8 % nor more than the whole width. */
export const zoomSize = (palmWidth: number): number => clamp(palmWidth * 3, 0.08, 1);

/** One display refresh: glide toward the hand, or note when it went missing. */
export function followHand(state: ZoomState, axes: HandAxes | null, reach: number, now: number): ZoomState {
  if (!axes) return state.centre && state.lostSince === null ? { ...state, lostSince: now } : state;
  const size = zoomSize(axes.width);
  const centre = reachPoint(axes, reach);
  if (!state.centre) return { centre, size, lostSince: null };
  const toward = (a: number, b: number) => a + (b - a) * SMOOTHING;
  // The landmarker's width jitters by a few per cent; following it would make the picture breathe.
  const resize = Math.abs(size - state.size) > SIZE_DEADBAND * state.size;
  return {
    centre: { x: toward(state.centre.x, centre.x), y: toward(state.centre.y, centre.y) },
    size: resize ? toward(state.size, size) : state.size,
    lostSince: null,
  };
}

/** The part of the video (in its pixels) that fills the view. */
export function zoomCrop(video: Size, view: Size, state: Pick<ZoomState, 'centre' | 'size'>): Crop {
  const { width: vw, height: vh } = video;
  const aspect = view.height / Math.max(1, view.width);
  let halfW = state.centre ? (state.size / 2) * vw : vw / 2;
  let halfH = halfW * aspect;
  if (halfH > vh / 2) {
    halfH = vh / 2;
    halfW = aspect === 0 ? vw / 2 : halfH / aspect;
  }
  if (halfW > vw / 2) {
    halfW = vw / 2;
    halfH = halfW * aspect;
  }
  const centre = state.centre ?? { x: 0.5, y: 0.5 };
  const cx = clamp(centre.x * vw, halfW, vw - halfW);
  const cy = clamp(centre.y * vh, halfH, vh - halfH);
  return { x: cx - halfW, y: cy - halfH, width: 2 * halfW, height: 2 * halfH };
}

export function zoomCaption(state: ZoomState, now: number): string | null {
  if (!state.centre) return 'vision.zoom.waiting';
  return state.lostSince !== null && now - state.lostSince > LOST_AFTER_S ? 'vision.zoom.lost' : null;
}

/**
 * The caption's font size: as given when the text fits the band's width, else scaled down to fit
 * (never below `minPx`), since a zoom as narrow as the side column cuts the longer captions.
 */
export function captionFontPx(widthAtBase: number, basePx: number, available: number, minPx: number): number {
  if (widthAtBase <= available) return basePx;
  return Math.max(minPx, (basePx * available) / widthAtBase);
}

/** `zoomReach` one step toward the fingers (+1) or the wrist (−1), kept in 0..1.8 on the 0.15 grid. */
export function stepReach(reach: number, step: -1 | 1): number {
  return Math.round(clamp(reach + step * REACH_STEP, 0, REACH_MAX) * 100) / 100;
}
