// The camera assist: when the setup checklist keeps failing and cannot say why, an account with
// the assist grant may send one camera frame to the service and get back one cause from a fixed
// list. A frame leaves the machine only from `askAssist`, which only the student's button calls.
import { callService, type FailureKind } from '../../community/service';
import { tokenForGrant } from '../../community/accountStore';
import { isRecord } from '../../practice/store/jsonShape';
import { canvasJpeg, frameSize } from '../../practice/store/usageLog';
import { firstFailing, type ChecklistId, type ChecklistItem, type FramingQuality } from '../framing/framing';

export const assistLimits = { stuckSeconds: 12, gapSeconds: 20, perSession: 6, frameWidth: 512, frameQuality: 0.6 } as const;

export const assistCauses = [
  'backlit', 'dark', 'cameraHigh', 'cameraLow', 'tooFar', 'tooClose', 'outOfFrame', 'hidden', 'sleeves', 'background', 'unknown',
] as const;
export type AssistCause = (typeof assistCauses)[number];

export type AssistFailure = 'notGranted' | 'noFrame' | 'auth' | 'limit' | 'offline' | 'failed';

export interface Diagnosis {
  cause: AssistCause;
  sawAr: string | null;
}

export type AssistOutcome = { ok: true; diagnosis: Diagnosis } | { ok: false; failure: AssistFailure };

export type AssistState = 'unconfigured' | 'settled' | 'waiting' | 'spent' | 'tooSoon' | 'ready';

export interface FailingItem {
  id: ChecklistId;
  since: number;
}

const SAW_MAX_CHARS = 180;

// One pair for the whole run: six questions across every screen and every restart of the camera.
const usage: { asked: number; lastAt: number | null } = { asked: 0, lastAt: null };

export function assistUsage(): Readonly<typeof usage> {
  return usage;
}

export function resetAssistUsageForTests(): void {
  usage.asked = 0;
  usage.lastAt = null;
}

/** The wait restarts whenever a different check becomes the first failing one. */
export function trackFailing(remembered: FailingItem | null, items: readonly ChecklistItem[], now: number): FailingItem | null {
  const id = firstFailing(items);
  if (id === null) return null;
  return remembered?.id === id ? remembered : { id, since: now };
}

export function assistState(granted: boolean, failing: FailingItem | null, now: number): AssistState {
  if (!granted) return 'unconfigured';
  if (failing === null) return 'settled';
  if (now - failing.since < assistLimits.stuckSeconds) return 'waiting';
  if (usage.asked >= assistLimits.perSession) return 'spent';
  if (usage.lastAt !== null && now - usage.lastAt < assistLimits.gapSeconds) return 'tooSoon';
  return 'ready';
}

function isCause(value: unknown): value is AssistCause {
  return typeof value === 'string' && (assistCauses as readonly string[]).includes(value);
}

/** Anything short of a confident answer with a known cause is shown as "unknown". */
export function readDiagnosis(value: unknown): Diagnosis {
  const diagnosis = isRecord(value) ? value.diagnosis : undefined;
  if (!isRecord(diagnosis) || diagnosis.confident !== true || !isCause(diagnosis.cause)) return { cause: 'unknown', sawAr: null };
  const saw = typeof diagnosis.saw_ar === 'string' ? diagnosis.saw_ar.trim() : '';
  return { cause: diagnosis.cause, sawAr: saw !== '' && [...saw].length <= SAW_MAX_CHARS ? saw : null };
}

export function assistFailure(kind: FailureKind): AssistFailure {
  if (kind === 'auth' || kind === 'revoked') return 'auth';
  if (kind === 'limit' || kind === 'notGranted' || kind === 'offline') return kind;
  return 'failed';
}

export interface FrameSurface {
  readonly videoWidth: number;
  readonly videoHeight: number;
}

/** Draws the surface's current picture at w × h, not mirrored: JPEG as Base64, or undefined. */
export type FrameEncoder<S extends FrameSurface> = (surface: S, w: number, h: number) => string | undefined;

/** The page's encoder: the video's current picture through a canvas. */
export const videoJpeg: FrameEncoder<HTMLVideoElement> = (video, w, h) => canvasJpeg(video, w, h, assistLimits.frameQuality);

function takeFrame<S extends FrameSurface>(surface: S | null, encode: FrameEncoder<S>): string | undefined {
  if (!surface || !surface.videoWidth || !surface.videoHeight) return undefined;
  const { w, h } = frameSize(surface.videoWidth, surface.videoHeight, assistLimits.frameWidth);
  try {
    return encode(surface, w, h) || undefined;
  } catch {
    return undefined;
  }
}

export interface AssistQuestion {
  failing: ChecklistId;
  quality: FramingQuality;
  instrument: string;
  now: number;
}

export async function askAssist<S extends FrameSurface>(
  surface: S | null, question: AssistQuestion, encode: FrameEncoder<S>,
): Promise<AssistOutcome> {
  const token = tokenForGrant('assist');
  if (token === undefined) return { ok: false, failure: 'notGranted' };
  const frameBase64 = takeFrame(surface, encode);
  if (frameBase64 === undefined) return { ok: false, failure: 'noFrame' };
  // Counted before sending: a question that fails on the way still used one of the six.
  usage.asked += 1;
  usage.lastAt = question.now;
  const { luminance, handScale, detectionRate, fps } = question.quality;
  const result = await callService('assist_setup', {
    token, instrument: question.instrument, failing: question.failing,
    quality: { luminance, handScale, detectionRate, fps }, frameBase64,
  });
  return result.ok ? { ok: true, diagnosis: readDiagnosis(result.value) } : { ok: false, failure: assistFailure(result.failure) };
}
