// The mirror's own work per camera frame, everything but the landmarker and the drawing: tracking,
// roles, framing, checklist, the take's samples and diagnostics, and a light measurement. Two hands
// moving as in playing; the target is 2 ms per frame.
import { meanLuminance } from '../../ui/mirror/capture/browserVision';
import type { HandDetection, VisionFrame } from '../../ui/mirror/types';
import { MirrorPipeline } from '../../ui/mirror/panel/mirrorPipeline';
import { mirrorProfile } from '../../ui/mirror/framing/mirrorProfile';

const TARGET_MS = 2;
const FRAMES = 3000;

function handAt(x: number, y: number, jitter: number): HandDetection {
  const landmarks = Array.from({ length: 21 }, (_, i) => ({ x: x + 0.01 * Math.sin(i + jitter), y: y + 0.01 * Math.cos(i * 1.7 + jitter) }));
  landmarks[0] = { x, y: y + 0.2 };
  landmarks[5] = { x: x + 0.05, y: y - 0.1 };
  landmarks[17] = { x: x - 0.05, y: y - 0.1 };
  return { landmarks, score: 0.9 };
}

const light = new Uint8ClampedArray(160 * 90 * 4).map((_, i) => (i * 37) % 256);
const pipeline = new MirrorPipeline(mirrorProfile({ excitation: 'plucked', layout: 'dastan' }));
pipeline.take(true, false, true, () => null);
const times: number[] = [];
for (let i = 0; i < FRAMES; i++) {
  const t = i / 30;
  const frame: VisionFrame = {
    t, synced: true, fps: 30,
    hands: [handAt(0.3, 0.5, i * 0.1), handAt(0.7 + 0.03 * Math.sin(i * 0.9), 0.55, i * 0.3)],
  };
  const start = performance.now();
  // Every frame pays for a light measurement here, four times what the panel asks for.
  pipeline.frame(frame, t * 1000, () => meanLuminance(light));
  times.push(performance.now() - start);
}
const warm = times.slice(100).sort((a, b) => a - b);
const median = warm[Math.floor(warm.length / 2)];
const mean = warm.reduce((sum, ms) => sum + ms, 0) / warm.length;
const p99 = warm[Math.floor(warm.length * 0.99)];
// The median is judged: on a shared machine the tail measures the neighbours, not this code.
console.log(`mirror pipeline per frame: median ${median.toFixed(3)} ms, mean ${mean.toFixed(3)} ms, p99 ${p99.toFixed(3)} ms, target ${TARGET_MS} ms`);
process.exitCode = median <= TARGET_MS ? 0 : 1;
