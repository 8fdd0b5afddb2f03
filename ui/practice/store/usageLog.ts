// Development usage log: a diagnostic recorder that posts what happens during use to the
// development server, which keeps it in a local folder. Packaged builds never start it, and a post
// that nobody answers fails silently.
import type { Settings } from './records';

export const USAGE_PATH = '/__usage';
const FLUSH_EVERY_MS = 2000;
const MAX_QUEUED_EVENTS = 200;
const FRAME_EVERY_MS = 500;
const FRAME_MAX_WIDTH = 480;

export type UsagePostKind = 'session' | 'events' | 'take' | 'frame';
export type UsagePost = (body: { kind: UsagePostKind; id: string; payload: unknown }) => void;
export type UsageSettings = Pick<Settings, 'refA4' | 'tuningId' | 'latencyMs' | 'mirror' | 'metronomeBpm'>;
export type FrameImage = HTMLVideoElement | HTMLCanvasElement | HTMLImageElement | ImageBitmap;

export interface EncodedFrame {
  w: number;
  h: number;
  jpeg: string;
}

export interface UsageLogDeps {
  post: UsagePost;
  now: () => number; // milliseconds since the page started
  clock: () => Date;
  random: () => number;
  encode: (image: FrameImage) => EncodedFrame | undefined;
  environment: () => { platform: string; userAgent: string; viewport: { w: number; h: number; dpr: number } };
}

export function logIdentifier(random: () => number): string {
  let id = '';
  for (let i = 0; i < 24; i++) id += Math.floor(random() * 36).toString(36);
  return id;
}

/** Scales down to the width limit, never up. */
export function frameSize(width: number, height: number, maxWidth = FRAME_MAX_WIDTH): { w: number; h: number } {
  if (width <= maxWidth) return { w: width, h: height };
  return { w: maxWidth, h: Math.round((height * maxWidth) / width) };
}

export class UsageLog {
  readonly id: string;
  private queue: Array<Record<string, unknown>> = [];
  private pendingSession: Record<string, unknown> | undefined;
  private readonly timer: ReturnType<typeof setInterval>;
  private lastFrameAt = -Infinity;

  constructor(readonly frames: boolean, settings: UsageSettings, private readonly deps: UsageLogDeps) {
    this.id = logIdentifier(deps.random);
    const { refA4, tuningId, latencyMs, mirror, metronomeBpm } = settings;
    this.pendingSession = {
      startedAt: deps.clock().toISOString(),
      frames,
      app: 'ludara',
      ...deps.environment(),
      settings: { refA4, tuningId, latencyMs, mirror, metronomeBpm },
    };
    this.timer = setInterval(() => this.flush(), FLUSH_EVERY_MS);
  }

  recordEvent(kind: string, fields: Record<string, unknown> = {}): void {
    this.queue.push({ t: Math.round(this.deps.now()), kind, ...fields });
    if (this.queue.length > MAX_QUEUED_EVENTS) this.flush();
  }

  recordTake(payload: unknown): void {
    this.flush();
    this.send('take', payload);
  }

  recordFrame(image: FrameImage, fields: Record<string, unknown> = {}): void {
    if (!this.frames) return;
    const t = this.deps.now();
    if (t - this.lastFrameAt < FRAME_EVERY_MS) return;
    const encoded = this.deps.encode(image);
    if (!encoded) return;
    this.lastFrameAt = t;
    this.send('frame', { t: Math.round(t), ...encoded, ...fields });
  }

  flush(): void {
    if (this.queue.length === 0) return;
    const events = this.queue;
    this.queue = [];
    this.send('events', events);
  }

  stop(): void {
    this.flush();
    clearInterval(this.timer);
  }

  private send(kind: UsagePostKind, payload: unknown): void {
    if (this.pendingSession) {
      this.deps.post({ kind: 'session', id: this.id, payload: this.pendingSession });
      this.pendingSession = undefined;
    }
    this.deps.post({ kind, id: this.id, payload });
  }
}

function postToServer(body: { kind: UsagePostKind; id: string; payload: unknown }): void {
  fetch(USAGE_PATH, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) })
    .catch(() => undefined);
}

function imageSize(image: FrameImage): { width: number; height: number } {
  if (image instanceof HTMLVideoElement) return { width: image.videoWidth, height: image.videoHeight };
  if (image instanceof HTMLImageElement) return { width: image.naturalWidth, height: image.naturalHeight };
  return { width: image.width, height: image.height };
}

/** The image drawn at w × h and encoded as JPEG: the Base64 text without its data-URL prefix. */
export function canvasJpeg(image: FrameImage, w: number, h: number, quality: number): string | undefined {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const context = canvas.getContext('2d');
  if (!context) return undefined;
  context.drawImage(image, 0, 0, w, h);
  const url = canvas.toDataURL('image/jpeg', quality);
  return url.slice(url.indexOf(',') + 1);
}

function encodeWithCanvas(image: FrameImage): EncodedFrame | undefined {
  const { width, height } = imageSize(image);
  if (!width || !height) return undefined;
  const { w, h } = frameSize(width, height);
  const jpeg = canvasJpeg(image, w, h, 0.6);
  return jpeg === undefined ? undefined : { w, h, jpeg };
}

const pageDeps: UsageLogDeps = {
  post: postToServer,
  now: () => performance.now(),
  clock: () => new Date(),
  random: Math.random,
  encode: encodeWithCanvas,
  environment: () => ({
    platform: navigator.platform,
    userAgent: navigator.userAgent,
    viewport: { w: window.innerWidth, h: window.innerHeight, dpr: window.devicePixelRatio },
  }),
};

let current: UsageLog | undefined;

/** Begins a new log (ending any running one); development builds only. */
export function startUsageLog(frames: boolean, settings: UsageSettings): void {
  stopUsageLog();
  if (import.meta.env.DEV) current = new UsageLog(frames, settings, pageDeps);
}

export function stopUsageLog(): void {
  current?.stop();
  current = undefined;
}

export function recordEvent(kind: string, fields?: Record<string, unknown>): void {
  current?.recordEvent(kind, fields);
}

export function recordTake(payload: unknown): void {
  current?.recordTake(payload);
}

export function recordFrame(image: FrameImage, fields?: Record<string, unknown>): void {
  current?.recordFrame(image, fields);
}

export function usageLogRunning(): boolean {
  return current !== undefined;
}

export function usageLogRecordsFrames(): boolean {
  return current?.frames ?? false;
}
