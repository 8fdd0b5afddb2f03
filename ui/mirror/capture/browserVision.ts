// The camera session's platform in a web view: the camera through getUserMedia, the landmarker
// from the page's own /vision/ files, frames through requestVideoFrameCallback where it exists.
import type { CameraStream, Landmarker, LightMeter, VideoSurface, VisionPlatform } from './cameraSession';
import { MODEL_PATHS, type HandModel } from './modelChoice';

export const RUNTIME_PATH = '/vision/wasm';
const LIGHT_WIDTH = 160;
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
  // has been heard from once, the next display refresh races it and whichever comes first wakes
  // the loop; the session's frame cap keeps a refresh from processing the same picture twice. The
  // refresh only posts the wake-up as a task: WebKit runs refresh callbacks ahead of queued tasks,
  // and a landmarker run inside them starved the page's events and redraws.
  let videoFramesSeen = false;
  let pendingFrame: number | null = null;
  let pendingRefresh: number | null = null;
  let pendingTask: ReturnType<typeof setTimeout> | null = null;
  let released = false;
  const cancel = () => {
    if (pendingFrame !== null) video.cancelVideoFrameCallback(pendingFrame);
    if (pendingRefresh !== null) cancelAnimationFrame(pendingRefresh);
    if (pendingTask !== null) clearTimeout(pendingTask);
    pendingFrame = null;
    pendingRefresh = null;
    pendingTask = null;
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
      pendingRefresh = requestAnimationFrame(() => {
        pendingRefresh = null;
        pendingTask = setTimeout(() => {
          pendingTask = null;
          cancel();
          callback(null);
        }, 0);
      });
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

async function createLandmarker(model: HandModel): Promise<Landmarker> {
  const { FilesetResolver, HandLandmarker } = await import('@mediapipe/tasks-vision');
  const fileset = await FilesetResolver.forVisionTasks(RUNTIME_PATH);
  const landmarker = await HandLandmarker.createFromOptions(fileset, {
    // No GPU here: the GPU delegate falls back to software WebGL at several times the cost. The
    // runtime still needs a WebGL canvas, and WebKitGTK gives it none unless one is passed.
    baseOptions: { modelAssetPath: MODEL_PATHS[model], delegate: 'CPU' },
    canvas: document.createElement('canvas'),
    runningMode: 'VIDEO',
    numHands: 2,
    minHandDetectionConfidence: 0.5,
    minHandPresenceConfidence: 0.5,
    minTrackingConfidence: 0.5,
  });
  const pixels = frameReader();
  return {
    model,
    detectForVideo: (video, timestampMs) => landmarker.detectForVideo(pixels(video) ?? video, timestampMs),
    close: () => landmarker.close(),
  };
}

/**
 * The video's current frame as pixels in memory. Handed the video itself, the runtime uploads it
 * through WebGL, which without a GPU is drawn in software and read back: a quarter of the cost
 * of a two-hand detection in headless Chromium. A canvas kept for reading gives the same picture
 * from memory. Null when the frame cannot be read, and the video goes to the runtime as it is.
 */
function frameReader(): (video: HTMLVideoElement) => ImageData | null {
  const canvas = document.createElement('canvas');
  const context = canvas.getContext('2d', { willReadFrequently: true });
  return (video) => {
    const { videoWidth: width, videoHeight: height } = video;
    if (!context || !width || !height) return null;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    context.drawImage(video, 0, 0);
    return context.getImageData(0, 0, width, height);
  };
}

async function modelPresent(model: HandModel): Promise<boolean> {
  const response = await fetch(MODEL_PATHS[model], { method: 'HEAD', cache: 'no-store' });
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
