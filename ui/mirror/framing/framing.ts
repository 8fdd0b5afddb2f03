// Judges whether the picture is usable over the last 45 frames, and turns that judgement into the
// framing line and the setup checklist the mirror panel shows.

export const FRAMING_WINDOW = 45;
const WARM_FRAMES = Math.min(20, FRAMING_WINDOW);

export const THRESHOLDS = {
  detectionRate: 0.6,
  handScaleMin: 0.06,
  handScaleMax: 0.45,
  luminance: 0.18,
  fps: 15,
} as const;

export interface FramingQuality {
  detectionRate: number;
  handScale: number;
  luminance: number;
  fps: number;
}

export type FramingIssue = 'noHand' | 'tooFar' | 'tooClose' | 'tooDark' | 'tooSlow';

export interface FramingVerdict {
  ok: boolean;
  issues: FramingIssue[];
  primary: FramingIssue | null;
}

const PRIMARY_ORDER: readonly FramingIssue[] = ['tooDark', 'tooFar', 'tooClose', 'tooSlow', 'noHand'];

function keepLast<T>(list: T[]): void {
  if (list.length > FRAMING_WINDOW) list.splice(0, list.length - FRAMING_WINDOW);
}

function mean(values: readonly number[]): number {
  return values.length === 0 ? 0 : values.reduce((sum, v) => sum + v, 0) / values.length;
}

export class FramingMonitor {
  private found: boolean[] = [];
  private scales: number[] = [];
  private times: number[] = [];
  // Starts bright so that a mirror just switched on is not called dark before it has measured.
  private light = 1;

  push(t: number, found: boolean, handScale: number, luminance?: number | null): void {
    this.found.push(found);
    if (found && handScale > 0) this.scales.push(handScale);
    this.times.push(t);
    if (luminance !== undefined && luminance !== null) this.light = 0.9 * this.light + 0.1 * luminance;
    keepLast(this.found);
    keepLast(this.scales);
    keepLast(this.times);
  }

  quality(): FramingQuality {
    const seen = this.found.filter(Boolean).length;
    const span = this.times.length >= 2 ? this.times[this.times.length - 1] - this.times[0] : 0;
    return {
      detectionRate: this.found.length === 0 ? 0 : seen / this.found.length,
      handScale: mean(this.scales),
      luminance: this.light,
      fps: span > 0 ? (this.times.length - 1) / span : 0,
    };
  }

  verdict(): FramingVerdict {
    return verdictOf(this.quality());
  }

  get warm(): boolean {
    return this.found.length >= WARM_FRAMES;
  }

  reset(): void {
    this.found = [];
    this.scales = [];
    this.times = [];
    this.light = 1;
  }
}

export function verdictOf(q: FramingQuality): FramingVerdict {
  const issues: FramingIssue[] = [];
  if (q.detectionRate < THRESHOLDS.detectionRate) issues.push('noHand');
  // A scale of 0 means no fretting hand is known yet, which is neither too far nor too close.
  if (q.handScale > 0 && q.handScale < THRESHOLDS.handScaleMin) issues.push('tooFar');
  if (q.handScale > THRESHOLDS.handScaleMax) issues.push('tooClose');
  if (q.luminance < THRESHOLDS.luminance) issues.push('tooDark');
  if (q.fps < THRESHOLDS.fps) issues.push('tooSlow');
  return {
    ok: issues.length === 0,
    issues,
    primary: PRIMARY_ORDER.find((issue) => issues.includes(issue)) ?? null,
  };
}

export interface FramingLine {
  key: string;
  good: boolean;
}

/** The status line's text key, and whether it counts as good. */
export function framingLine(warm: boolean, verdict: FramingVerdict): FramingLine {
  if (!warm) return { key: 'vision.framing.checking', good: true };
  if (verdict.ok || !verdict.primary) return { key: 'vision.framing.ok', good: true };
  return { key: `vision.framing.${verdict.primary}`, good: false };
}

export type ChecklistId = 'light' | 'distance' | 'bothHands' | 'roles';

export interface ChecklistItem {
  id: ChecklistId;
  ok: boolean;
}

export function setupChecklist(
  quality: FramingQuality,
  rolesKnown: boolean,
  handsInFrame: number,
  warm: boolean,
  namesHands: boolean,
): ChecklistItem[] {
  const items: ChecklistItem[] = [
    { id: 'light', ok: quality.luminance >= THRESHOLDS.luminance },
    { id: 'distance', ok: quality.handScale >= THRESHOLDS.handScaleMin && quality.handScale <= THRESHOLDS.handScaleMax },
    { id: 'bothHands', ok: handsInFrame >= 2 && quality.detectionRate >= THRESHOLDS.detectionRate },
  ];
  if (namesHands) items.push({ id: 'roles', ok: rolesKnown });
  return warm ? items : items.map((item) => ({ ...item, ok: false }));
}

export function firstFailing(items: readonly ChecklistItem[]): ChecklistId | null {
  return items.find((item) => !item.ok)?.id ?? null;
}
