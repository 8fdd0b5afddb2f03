// A horizontal bar with a centre line and a dot: flat is left and sharp is right whatever the
// writing direction.
// Exports: needlePercent, needleColour, CentsNeedle.

import { palette } from '../../model/views/palette';

/** Where the dot stands, in percent of the bar's width from its left edge. */
export function needlePercent(cents: number, range = 50): number {
  const clamped = Math.max(-range, Math.min(range, cents));
  return 50 + (clamped / range) * 50;
}

export function needleColour(cents: number | null): string {
  if (cents === null) return palette.line;
  const size = Math.abs(cents);
  if (size <= 15) return palette.excellent;
  if (size <= 25) return palette.good;
  return palette.review;
}

export function CentsNeedle({ cents, range = 50 }: { cents: number | null; range?: number }) {
  const left = cents === null ? 50 : needlePercent(cents, range);
  // A meter must carry a value; with nothing heard the needle is only a picture of its scale.
  const reading = cents === null
    ? { role: 'img' }
    : { role: 'meter', 'aria-valuemin': -range, 'aria-valuemax': range, 'aria-valuenow': Math.round(cents) };
  return (
    <div className="cents-needle" aria-label="انحراف النغمة بالسنت" dir="ltr" {...reading}>
      <span className="needle-centre" />
      <span className="needle-dot" style={{ left: `${left}%`, background: needleColour(cents) }} />
    </div>
  );
}
