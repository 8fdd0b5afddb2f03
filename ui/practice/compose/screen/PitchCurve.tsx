// The pitch curve of a take on a canvas: the raw curve as heard, the smoothed curve when there is
// one, and bands over time at quarter tones (the written notes, or the targets of a graded take).
// Pointing reads the nearest frame; clicking hands its time to the host.
// Exports: PitchCurveProps, PitchCurve.

import { useEffect, useMemo, useRef, useState } from 'react';
import { formatNumber, localDigits } from '../../../model/arabicText';
import { fractionalIndexOf } from '../../../model/pitch';
import { palette } from '../../../model/views/palette';
import { arabicFontFamily } from '../../../model/font';
import { translate } from '../../strings';
import {
  type CurveBand, type CurveFrame, type CurveLayout, curveLayout, curveReading, isUsable, labelledSteps,
  nearestFrame, rowTone, stepName, timeLabels, timeOf, withLabelRoom, xOf, yOf,
} from '../pitchCurve';

export interface PitchCurveProps {
  frames: readonly CurveFrame[];
  smoothed?: readonly CurveFrame[];
  bands: readonly CurveBand[];
  refA4: number;
  /** The band legend's text. */
  bandLabel: string;
  /** What the footer says before anything is pointed at. */
  hintKey?: string;
  onPick?: (t: number) => void;
  width?: number;
  height?: number;
}

// The interface's Arabic face: the canvas's default face drew the names and digits small and thin.
const labelFont = `11px ${arabicFontFamily}`;

const rowColours = { melody: 'rgba(217,164,65,0.55)', octave: 'rgba(232,220,200,0.28)', halfTone: 'rgba(232,220,200,0.12)', quarter: 'rgba(232,220,200,0.05)' };
const rawColour = 'rgba(232,220,200,0.55)';

function drawRows(g: CanvasRenderingContext2D, layout: CurveLayout, steps: ReadonlySet<number>): void {
  g.lineWidth = 1;
  for (let q = layout.qLow; q <= layout.qHigh; q++) {
    g.strokeStyle = rowColours[rowTone(q, steps)];
    g.beginPath();
    g.moveTo(layout.left, yOf(layout, q));
    g.lineTo(layout.right, yOf(layout, q));
    g.stroke();
  }
  g.fillStyle = palette.muted;
  g.font = labelFont;
  g.textAlign = 'right';
  g.textBaseline = 'middle';
  for (const q of labelledSteps(layout, steps)) {
    g.fillStyle = steps.has(q) ? palette.accent : palette.muted;
    g.fillText(stepName(q), layout.left - 4, yOf(layout, q));
  }
}

function drawTimes(g: CanvasRenderingContext2D, layout: CurveLayout): void {
  g.fillStyle = palette.muted;
  g.font = labelFont;
  g.textAlign = 'center';
  g.textBaseline = 'top';
  for (const { t, seconds } of timeLabels(layout)) {
    g.fillText(localDigits(String(seconds)), xOf(layout, t), layout.bottom + 6);
  }
}

let measurer: CanvasRenderingContext2D | null | undefined;

/** A row name's width in the labels' font; 0 where nothing can measure it. */
function labelWidth(text: string): number {
  measurer ??= document.createElement('canvas').getContext('2d');
  if (!measurer) return 0;
  measurer.font = labelFont;
  return measurer.measureText(text).width;
}

/** The layout with room at the left for its widest row name ("مي نصف بيمول" is twice the default room). */
function fittedLayout(layout: CurveLayout | null, steps: ReadonlySet<number>): CurveLayout | null {
  if (!layout) return null;
  return withLabelRoom(layout, Math.max(0, ...labelledSteps(layout, steps).map((q) => labelWidth(stepName(q)))));
}

/** Draws inside the plot only: a frame beyond the pitch span runs off it rather than over the labels. */
function clipToPlot(g: CanvasRenderingContext2D, layout: CurveLayout): void {
  g.beginPath();
  g.rect(layout.left, layout.top, layout.right - layout.left, layout.bottom - layout.top);
  g.clip();
}

function drawBands(g: CanvasRenderingContext2D, layout: CurveLayout, bands: readonly CurveBand[]): void {
  const half = Math.max(2, (layout.bottom - layout.top) / (layout.qHigh - layout.qLow) / 2);
  for (const band of bands) {
    g.globalAlpha = band.selected ? 0.75 : 0.35;
    g.fillStyle = band.colour ?? palette.accent;
    const x = xOf(layout, band.tStart);
    g.fillRect(x, yOf(layout, band.qIndex) - half, Math.max(2, xOf(layout, band.tEnd) - x), 2 * half);
  }
  g.globalAlpha = 1;
}

function drawLine(g: CanvasRenderingContext2D, layout: CurveLayout, frames: readonly CurveFrame[], refA4: number, colour: string, width: number): void {
  g.strokeStyle = colour;
  g.lineWidth = width;
  g.beginPath();
  let drawing = false;
  for (const frame of frames) {
    if (!isUsable(frame)) {
      drawing = false;
      continue;
    }
    const x = xOf(layout, frame.t);
    const y = yOf(layout, fractionalIndexOf(frame.f0, refA4));
    if (drawing) g.lineTo(x, y);
    else g.moveTo(x, y);
    drawing = true;
  }
  g.stroke();
}

export function PitchCurve(props: PitchCurveProps) {
  const { frames, smoothed, bands, refA4, bandLabel, onPick, hintKey = 'compose.curve.hint', width = 640, height = 220 } = props;
  const canvas = useRef<HTMLCanvasElement>(null);
  const [picked, setPicked] = useState<number | null>(null);
  const steps = useMemo(() => new Set(bands.map((b) => b.qIndex)), [bands]);
  const layout = useMemo(() => fittedLayout(curveLayout(frames, bands, refA4, width, height), steps), [frames, bands, refA4, width, height, steps]);

  useEffect(() => {
    const element = canvas.current;
    const g = element?.getContext('2d');
    if (!element || !g) return;
    const scale = Math.min(2, Math.max(1, window.devicePixelRatio || 1));
    element.width = width * scale;
    element.height = height * scale;
    g.setTransform(scale, 0, 0, scale, 0, 0);
    g.clearRect(0, 0, width, height);
    if (!layout) return;
    drawRows(g, layout, steps);
    drawTimes(g, layout);
    g.save();
    clipToPlot(g, layout);
    drawBands(g, layout, bands);
    drawLine(g, layout, frames, refA4, rawColour, 1.25);
    if (smoothed) drawLine(g, layout, smoothed, refA4, palette.accent, 2);
    g.restore();
    if (picked !== null) {
      const x = xOf(layout, frames[picked].t);
      g.strokeStyle = palette.ink;
      g.lineWidth = 1;
      g.beginPath();
      g.moveTo(x, layout.top);
      g.lineTo(x, layout.bottom);
      g.stroke();
    }
  }, [layout, steps, bands, frames, smoothed, refA4, picked, width, height]);

  const timeAt = (event: React.MouseEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return layout ? timeOf(layout, ((event.clientX - box.left) / box.width) * width) : null;
  };
  const point = (event: React.MouseEvent<HTMLCanvasElement>) => {
    const t = timeAt(event);
    setPicked(t === null ? null : nearestFrame(frames, t));
  };
  const click = (event: React.MouseEvent<HTMLCanvasElement>) => {
    point(event);
    const t = timeAt(event);
    const index = t === null ? null : nearestFrame(frames, t);
    if (index !== null && onPick) onPick(frames[index].t);
  };
  const frame = picked !== null ? frames[picked] : null;
  const reading = frame && isUsable(frame) ? curveReading(frame, refA4) : null;

  return (
    <div className="pitch-curve" data-bands={bands.length}>
      <canvas ref={canvas} style={{ width: '100%', maxWidth: width, aspectRatio: `${width} / ${height}` }}
        onMouseMove={point} onMouseLeave={() => setPicked(null)} onClick={click} />
      <div className="curve-footer row wrap">
        <span className="curve-readout">
          {reading
            ? translate('compose.curve.at', { name: reading.name, cents: formatNumber(reading.cents), hz: formatNumber(reading.hz) })
            : translate(layout ? hintKey : 'compose.curve.nothing')}
        </span>
        <span className="curve-legend">
          <span className="legend raw">{translate('compose.curve.raw')}</span>
          {smoothed && <span className="legend smoothed">{translate('compose.curve.smoothed')}</span>}
          <span className="legend bands">{bandLabel}</span>
        </span>
      </div>
    </div>
  );
}
