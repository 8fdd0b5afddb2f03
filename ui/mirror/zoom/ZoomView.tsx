// The hand zoom inside the mirror panel: its header controls and the enlarged, mirrored crop of
// the live picture around one hand, redrawn at every display refresh.
// Exports: ZoomHand, ZoomHeader, ZoomShowButton, ZoomPicture.
import { useEffect, useRef } from 'react';
import { progressStore } from '../../practice/store/progressStore';
import { translate } from '../../practice/strings';
import { useSettings } from '../../practice/widgets/useStore';
import type { MirrorProfile } from '../framing/mirrorProfile';
import type { HandAxes } from '../types';
import { captionFontPx, followHand, initialZoom, REACH_MAX, stepReach, zoomCaption, zoomCrop, type ZoomState } from './zoom';

export type ZoomHand = 'fretting' | 'picking';

const MAX_PIXEL_RATIO = 2;
const DEFAULT_VIEW = { width: 320, height: 240 };
const CAPTION_PX = 26;
const CAPTION_FONT_PX = 12;
const CAPTION_MIN_FONT_PX = 8;
const CAPTION_SIDE_PX = 6;

function fitSurface(canvas: HTMLCanvasElement, ratio: number): void {
  const rect = canvas.getBoundingClientRect();
  const view = rect.width > 0 && rect.height > 0 ? rect : DEFAULT_VIEW;
  const width = Math.round(view.width * ratio);
  const height = Math.round(view.height * ratio);
  // Assigning a canvas's size clears and reallocates it, so only a real change does.
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
}

function drawCaption(ctx: CanvasRenderingContext2D, text: string, ratio: number): void {
  const { width, height } = ctx.canvas;
  const band = CAPTION_PX * ratio;
  ctx.fillStyle = 'rgba(12, 10, 8, 0.72)';
  ctx.fillRect(0, height - band, width, band);
  ctx.fillStyle = 'rgba(232, 220, 200, 0.85)';
  const font = (px: number) => `${px}px sans-serif`;
  ctx.font = font(CAPTION_FONT_PX * ratio);
  const available = width - 2 * CAPTION_SIDE_PX * ratio;
  ctx.font = font(captionFontPx(ctx.measureText(text).width, CAPTION_FONT_PX * ratio, available, CAPTION_MIN_FONT_PX * ratio));
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(text, width / 2, height - band / 2);
}

function drawZoom(canvas: HTMLCanvasElement, video: HTMLVideoElement, state: ZoomState, now: number): void {
  const ratio = Math.min(MAX_PIXEL_RATIO, window.devicePixelRatio || 1);
  fitSurface(canvas, ratio);
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  const crop = zoomCrop({ width: video.videoWidth, height: video.videoHeight }, { width: canvas.width, height: canvas.height }, state);
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.save();
  ctx.translate(canvas.width, 0);
  ctx.scale(-1, 1);
  ctx.drawImage(video, crop.x, crop.y, crop.width, crop.height, 0, 0, canvas.width, canvas.height);
  ctx.restore();
  const caption = zoomCaption(state, now);
  if (caption) drawCaption(ctx, translate(caption), ratio);
}

export interface ZoomSource {
  /** The live video surface, or none. */
  video: () => HTMLVideoElement | null;
  /** The chosen hand's axes in the latest camera frame, or none. */
  axes: () => HandAxes | null;
  reach: number;
}

/**
 * The zoomed picture. It glides at the display's refresh, not at the camera's rate: the camera's
 * frames only bring where the hand is, so the steadying keeps its pace however slowly they come.
 * Its steadied state lives as long as the picture is shown.
 */
export function ZoomPicture(props: ZoomSource) {
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const source = useRef(props);
  source.current = props;
  useEffect(() => {
    let state = initialZoom();
    const refresh = () => {
      const video = source.current.video();
      if (canvas.current && video?.videoWidth && video.videoHeight) {
        const now = performance.now() / 1000;
        state = followHand(state, source.current.axes(), source.current.reach, now);
        drawZoom(canvas.current, video, state, now);
      }
      frame = requestAnimationFrame(refresh);
    };
    let frame = requestAnimationFrame(refresh);
    return () => cancelAnimationFrame(frame);
  }, []);
  return <canvas ref={canvas} className="zoom-view" />;
}

function zoomLabel(profile: MirrorProfile, hand: ZoomHand): string {
  return profile.handsAr ? `${profile.handsAr[hand]}${translate('vision.zoom.upClose')}` : translate('vision.zoom.upCloseBare');
}

export function ZoomHeader({ profile, hand, onSwap }: { profile: MirrorProfile; hand: ZoomHand; onSwap: () => void }) {
  const { zoomReach } = useSettings();
  const setReach = (step: -1 | 1) => progressStore.updateSettings({ zoomReach: stepReach(zoomReach, step) });
  return (
    <div className="row zoom-head" data-part="zoom-head" data-reach={zoomReach}>
      <span className="zoom-label" data-hand={hand}>{zoomLabel(profile, hand)}</span>
      <button type="button" title={translate('vision.zoom.lower')} aria-label={translate('vision.zoom.lower')}
        disabled={zoomReach <= 0} onClick={() => setReach(-1)}>−</button>
      <button type="button" title={translate('vision.zoom.higher')} aria-label={translate('vision.zoom.higher')}
        disabled={zoomReach >= REACH_MAX} onClick={() => setReach(1)}>+</button>
      <button type="button" data-action="swap-hand" onClick={onSwap}>{translate('vision.zoom.swap')}</button>
      <button type="button" data-action="hide-zoom" title={translate('vision.zoom.hide')} aria-label={translate('vision.zoom.hide')}
        onClick={() => progressStore.updateSettings({ zoomShown: false })}>×</button>
    </div>
  );
}

export function ZoomShowButton() {
  return (
    <button type="button" data-action="show-zoom" onClick={() => progressStore.updateSettings({ zoomShown: true })}>
      {translate('vision.zoom.show')}
    </button>
  );
}
