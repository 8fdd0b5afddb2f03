// The mirror view: the camera picture flipped left to right, as in a mirror, with each hand's
// skeleton drawn within the same flip so that it stays on the hand.
import { INDEX_MCP, PINKY_MCP, WRIST } from '../capture/geometry';
import type { HandDetection } from '../types';

export const SKELETON: readonly (readonly [number, number])[] = [
  [0, 1], [1, 2], [2, 3], [3, 4], [0, 5], [5, 6], [6, 7], [7, 8], [5, 9], [9, 10], [10, 11],
  [11, 12], [9, 13], [13, 14], [14, 15], [15, 16], [13, 17], [17, 18], [18, 19], [19, 20], [0, 17],
];

const BONE = 'rgba(217, 164, 65, 0.85)';
const JOINT = 'rgba(244, 236, 226, 0.95)';

export function drawMirror(canvas: HTMLCanvasElement, video: HTMLVideoElement, hands: readonly HandDetection[]): void {
  const width = video.videoWidth;
  const height = video.videoHeight;
  if (!width || !height) return;
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  const g = canvas.getContext('2d');
  if (!g) return;
  g.save();
  g.setTransform(-1, 0, 0, 1, width, 0);
  g.drawImage(video, 0, 0, width, height);
  g.strokeStyle = BONE;
  g.lineWidth = Math.max(2, width / 400);
  g.fillStyle = JOINT;
  for (const hand of hands) {
    g.beginPath();
    for (const [a, b] of SKELETON) {
      const p = hand.landmarks[a];
      const q = hand.landmarks[b];
      if (!p || !q) continue;
      g.moveTo(p.x * width, p.y * height);
      g.lineTo(q.x * width, q.y * height);
    }
    g.stroke();
    for (const i of [WRIST, INDEX_MCP, PINKY_MCP]) {
      const p = hand.landmarks[i];
      if (!p) continue;
      g.beginPath();
      g.arc(p.x * width, p.y * height, width / 180, 0, 2 * Math.PI);
      g.fill();
    }
  }
  g.restore();
}
