// The camera session's platform in a web view: the camera through getUserMedia, the landmarker
// from the page's own /vision/ files, frames through requestVideoFrameCallback where it exists.
import type { CameraStream, Landmarker, LightMeter, VideoSurface, VisionPlatform } from './cameraSession';

export const MODEL_PATH = '/vision/hand_landmarker.task';
export const RUNTIME_PATH = '/vision/wasm';
const LIGHT_WIDTH = 160;
const REFRESH_MS = 1000 / 60;
const LIGHT_HEIGHT = 90;

/** Mean light 0..1 over every fourth pixel of RGBA data, in row order. */
export function meanLuminance(rgba: ArrayLike<number>): number {
  let sum = 0;
  let count = 0;
  for (let i = 0; i + 3 < rgba.length; i += 16) {
    sum += (0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2]) / 255;
    count++;
  }
  return count === 0 ? 0 : sum / count;
}

// The session sees only the narrow stream interface; the video surface needs the stream itself.
const mediaStreams = new WeakMap<CameraStream, MediaStream>();

function wrapStream(stream: MediaStream): CameraStream {
  const wrap = (track: MediaStreamTrack) => ({
    stop: () => track.stop(),
    onEnded: (listener: () => void) => track.addEventListener('ended', listener),
  });
  const wrapped: CameraStream = {
    tracks: () => stream.getTracks().map(wrap),
    videoTracks: () => stream.getVideoTracks().map(wrap),
  };
  mediaStreams.set(wrapped, stream);
  return wrapped;
}

function createVideo(stream: CameraStream): VideoSurface {
  const video = document.createElement('video');
  video.playsInline = true;
  video.muted = true;
  video.srcObject = mediaStreams.get(stream) ?? null;
  // WebKitGTK offers requestVideoFrameCallback but never calls it for a camera stream, so until it
  // has been heard from once, a timer at the display's pace races it and whichever comes first
  // wakes the loop. A timer rather than a display refresh: WebKit runs refresh callbacks ahead of
  // queued tasks, so a slow landmarker woken by refreshes starved the page's events and redraws.
  // The frame cap keeps the timer from processing the same picture twice. The timer also waits at
  // least half as long as the last wake-up kept the page busy, so a landmarker slowed down by a
  // loaded machine still leaves the page a third of its time for events, input and redraws.
  let videoFramesSeen = false;
  let pendingFrame: number | null = null;
  let pendingTimer: ReturnType<typeof setTimeout> | null = null;
  let released = false;
  let wokeAt: number | null = null;
  const cancel = () => {
    if (pendingFrame !== null) video.cancelVideoFrameCallback(pendingFrame);
    if (pendingTimer !== null) clearTimeout(pendingTimer);
    pendingFrame = null;
    pendingTimer = null;
  };
  return {
    element: video,
    play: () => video.play(),
    nextFrame(callback) {
      if (released) return;
      if (typeof video.requestVideoFrameCallback === 'function') {
        pendingFrame = video.requestVideoFrameCallback((_now, meta) => {
          pendingFrame = null;
          videoFramesSeen = true;
          cancel();
          callback(meta.captureTime ?? meta.presentationTime ?? null);
        });
        if (videoFramesSeen) return;
      }
      const busy = wokeAt === null ? 0 : performance.now() - wokeAt;
      pendingTimer = setTimeout(() => {
        pendingTimer = null;
        cancel();
        wokeAt = performance.now();
        callback(null);
      }, Math.max(REFRESH_MS, busy / 2));
    },
    release() {
      released = true;
      cancel();
      video.pause();
      video.srcObject = null;
    },
  };
}

function createLightMeter(): LightMeter {
  const canvas = document.createElement('canvas');
  canvas.width = LIGHT_WIDTH;
  canvas.height = LIGHT_HEIGHT;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  return {
    measure(video) {
      if (!context) return null;
      context.drawImage(video, 0, 0, LIGHT_WIDTH, LIGHT_HEIGHT);
      return meanLuminance(context.getImageData(0, 0, LIGHT_WIDTH, LIGHT_HEIGHT).data);
    },
  };
}

async function createLandmarker(): Promise<Landmarker> {
  const { FilesetResolver, HandLandmarker } = await import('@mediapipe/tasks-vision');
  const fileset = await FilesetResolver.forVisionTasks(RUNTIME_PATH);
  return HandLandmarker.createFromOptions(fileset, {
    // No GPU here: the GPU delegate falls back to software WebGL at several times the cost. The
    // runtime still needs a WebGL canvas, and WebKitGTK gives it none unless one is passed.
    baseOptions: { modelAssetPath: MODEL_PATH, delegate: 'CPU' },
    canvas: document.createElement('canvas'),
    runningMode: 'VIDEO',
    numHands: 2,
    minHandDetectionConfidence: 0.5,
    minHandPresenceConfidence: 0.5,
    minTrackingConfidence: 0.5,
  });
}

async function modelPresent(): Promise<boolean> {
  const response = await fetch(MODEL_PATH, { method: 'HEAD', cache: 'no-store' });
  return response.ok;
}

export const browserVision: VisionPlatform = {
  now: () => performance.now(),
  supported: () => typeof navigator !== 'undefined' && typeof navigator.mediaDevices?.getUserMedia === 'function' && typeof WebAssembly === 'object',
  modelPresent,
  openCamera: async () => wrapStream(await navigator.mediaDevices.getUserMedia({
    video: { width: 960, height: 540, frameRate: { ideal: 30 } },
    audio: false,
  })),
  createLandmarker,
  createVideo,
  createLightMeter,
};
