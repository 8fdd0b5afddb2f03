// One switching-on of the camera mirror: opens the camera, runs the hand landmarker on at most
// 30 frames a second and hands each processed frame on. Everything the platform provides comes
// through `VisionPlatform`, so the session's ordering and release rules can be tested without a
// camera.
import type { HandDetection, Point, VisionFrame } from '../types';
import type { HandModel, ModelChoice } from './modelChoice';

export type CameraState = 'idle' | 'starting' | 'running' | 'unavailable';
export type UnavailableReason = 'unsupported' | 'modelMissing' | 'denied' | 'noDevice' | 'failed';

export type CameraStatus =
  | { state: 'idle' | 'starting' | 'running' }
  | { state: 'unavailable'; reason: UnavailableReason };

export interface LandmarkerResult {
  landmarks: readonly (readonly Point[])[];
  handedness?: readonly (readonly { score: number }[])[];
}

export interface Landmarker {
  readonly model: HandModel;
  detectForVideo(video: HTMLVideoElement, timestampMs: number): LandmarkerResult;
  close(): void;
}

export interface CameraTrack {
  stop(): void;
  onEnded(listener: () => void): void;
}

export interface CameraStream {
  tracks(): CameraTrack[];
  videoTracks(): CameraTrack[];
}

export interface VideoSurface {
  readonly element: HTMLVideoElement;
  play(): Promise<void>;
  /** Calls back once with the next frame's capture time on the UI clock, when the platform knows it. */
  nextFrame(callback: (captureAt: number | null) => void): void;
  release(): void;
}

export interface LightMeter {
  /** Mean light level 0..1 of the video's current frame, or null when it cannot be read. */
  measure(video: HTMLVideoElement): number | null;
}

export interface VisionPlatform {
  now(): number;
  supported(): boolean;
  modelPresent(model: HandModel): Promise<boolean>;
  openCamera(): Promise<CameraStream>;
  createLandmarker(model: HandModel): Promise<Landmarker>;
  createVideo(stream: CameraStream): VideoSurface;
  createLightMeter(): LightMeter;
}

export interface CameraSessionOptions {
  onFrame: (frame: VisionFrame) => void;
  onStatus?: (status: CameraStatus) => void;
  toAudioTime?: (uiMs: number) => number | null;
  /** Which landmark model to run and when to change it; without one, the lite model throughout. */
  choice?: ModelChoice;
}

// One millisecond of tolerance keeps a 30 Hz camera from losing every other frame to jitter.
export const FRAME_GAP_MS = 1000 / 30 - 1;

/** Sorts a camera-opening failure by what the student can do about it. */
export function cameraFailureReason(error: unknown): UnavailableReason {
  const name = error instanceof Error || (typeof error === 'object' && error !== null && 'name' in error)
    ? String((error as { name: unknown }).name)
    : '';
  if (name === 'NotAllowedError' || name === 'SecurityError' || name === 'PermissionDeniedError') return 'denied';
  if (name === 'NotFoundError' || name === 'OverconstrainedError' || name === 'DevicesNotFoundError') return 'noDevice';
  return 'failed';
}

export function toHandDetections(result: LandmarkerResult): HandDetection[] {
  return result.landmarks.map((landmarks, i) => ({
    landmarks,
    score: result.handedness?.[i]?.[0]?.score ?? 1,
  }));
}

function stopTracks(stream: CameraStream | null): void {
  for (const track of stream?.tracks() ?? []) track.stop();
}

export class CameraSession {
  private current: CameraStatus = { state: 'idle' };
  private running = false;
  private generation = 0;
  private stream: CameraStream | null = null;
  private landmarker: Landmarker | null = null;
  private surface: VideoSurface | null = null;
  private light: LightMeter | null = null;
  private lastFrameAt = 0;
  private fps = 0;
  private captureAt: number | null = null;
  private changingModel = false;

  constructor(private readonly options: CameraSessionOptions, private readonly platform: VisionPlatform) {}

  get status(): CameraStatus {
    return this.current;
  }

  get element(): HTMLVideoElement | null {
    return this.running ? this.surface?.element ?? null : null;
  }

  async start(): Promise<CameraStatus> {
    if (this.running) return this.current;
    const generation = ++this.generation;
    const abandoned = (): boolean => generation !== this.generation;
    if (!this.platform.supported()) return this.unavailable('unsupported');
    this.report({ state: 'starting' });

    const model = this.options.choice?.current ?? 'lite';
    const present = await this.platform.modelPresent(model).catch(() => false);
    if (abandoned()) return this.current;
    if (!present) return this.unavailable('modelMissing');

    let stream: CameraStream;
    try {
      stream = await this.platform.openCamera();
    } catch (error) {
      return abandoned() ? this.current : this.unavailable(cameraFailureReason(error));
    }
    if (abandoned()) {
      stopTracks(stream);
      return this.current;
    }
    this.stream = stream;

    let landmarker: Landmarker;
    try {
      landmarker = await this.platform.createLandmarker(model);
    } catch {
      if (abandoned()) return this.current;
      this.stop();
      return this.unavailable('failed');
    }
    if (abandoned()) {
      stopTracks(stream);
      landmarker.close();
      return this.current;
    }
    this.landmarker = landmarker;
    this.watchTracks(stream, generation);

    const surface = this.platform.createVideo(stream);
    await surface.play().catch(() => undefined);
    if (abandoned()) {
      surface.release();
      stopTracks(stream);
      landmarker.close();
      return this.current;
    }
    this.surface = surface;
    this.light = this.platform.createLightMeter();
    this.running = true;
    this.report({ state: 'running' });
    this.pump();
    return this.current;
  }

  stop(): void {
    this.generation++;
    this.running = false;
    // The video lets go of the stream before its tracks end: WebKitGTK's player reconfigures its
    // pipeline on the main thread when a playing stream loses a track, while the pipeline's video
    // thread waits for the main thread to paint, and the web process hangs for good.
    this.surface?.release();
    this.surface = null;
    stopTracks(this.stream);
    this.stream = null;
    this.landmarker?.close();
    this.landmarker = null;
    this.light = null;
    if (this.current.state === 'running' || this.current.state === 'starting') this.report({ state: 'idle' });
  }

  sampleLuminance(): number | null {
    if (!this.running || !this.surface || !this.light) return null;
    try {
      return this.light.measure(this.surface.element);
    } catch {
      return null;
    }
  }

  private watchTracks(stream: CameraStream, generation: number): void {
    for (const track of stream.videoTracks()) {
      track.onEnded(() => {
        if (generation !== this.generation) return;
        this.stop();
        this.unavailable('noDevice');
      });
    }
  }

  private pump = (): void => {
    const { surface, landmarker } = this;
    if (!this.running || !surface || !landmarker) return;
    const now = this.platform.now();
    if (now - this.lastFrameAt >= FRAME_GAP_MS) {
      this.process(surface, landmarker, now);
    }
    if (this.running) surface.nextFrame(this.wake);
  };

  private wake = (captureAt: number | null): void => {
    this.captureAt = captureAt;
    this.pump();
  };

  private process(surface: VideoSurface, landmarker: Landmarker, now: number): void {
    if (this.lastFrameAt > 0) {
      const rate = 1000 / Math.max(1, now - this.lastFrameAt);
      this.fps = this.fps === 0 ? rate : 0.9 * this.fps + 0.1 * rate;
    }
    this.lastFrameAt = now;
    const clock = this.captureAt ?? now;
    this.captureAt = null;
    try {
      const hands = toHandDetections(landmarker.detectForVideo(surface.element, now));
      this.judgeModel(landmarker.model, this.platform.now() - now, hands.length);
      const audio = this.options.toAudioTime?.(clock) ?? null;
      const frame: VisionFrame = audio === null
        ? { t: clock / 1000, synced: false, fps: this.fps, hands }
        : { t: audio, synced: true, fps: this.fps, hands };
      this.options.onFrame(frame);
    } catch {
      // A failure inside one frame loses that frame only.
    }
  }

  /** Two hands' detection cost goes to the model choice, which may ask for the other model. */
  private judgeModel(model: HandModel, costMs: number, hands: number): void {
    const choice = this.options.choice;
    if (!choice || hands < 2 || this.changingModel || model !== choice.current) return;
    const next = choice.record(costMs);
    if (next) this.changeModel(choice, next);
  }

  // The new landmarker loads while the old one keeps detecting; a stop in between discards it.
  private changeModel(choice: ModelChoice, next: HandModel): void {
    const generation = this.generation;
    this.changingModel = true;
    this.platform.createLandmarker(next).then((landmarker) => {
      this.changingModel = false;
      if (generation !== this.generation || !this.running) {
        landmarker.close();
        return;
      }
      this.landmarker?.close();
      this.landmarker = landmarker;
      choice.changed(next);
    }, () => {
      this.changingModel = false;
      choice.refused(next);
    });
  }

  private unavailable(reason: UnavailableReason): CameraStatus {
    return this.report({ state: 'unavailable', reason });
  }

  private report(status: CameraStatus): CameraStatus {
    this.current = status;
    this.options.onStatus?.(status);
    return status;
  }
}
