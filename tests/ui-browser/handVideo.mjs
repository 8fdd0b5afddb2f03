// A video of a real hand for Chromium's fake camera: the three MIT-licensed photos of the
// fingerpose package, a second each, as a landscape 640 × 480 Y4M file (needs ffmpeg).
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { repoRoot } from './harness.mjs';

export function makeHandVideo(file) {
  const photos = ['nocurl', 'halfcurl', 'fullcurl'].map((name) => join(repoRoot, 'node_modules/fingerpose/assets', `${name}.jpg`));
  execFileSync('ffmpeg', [
    '-v', 'error', '-y', ...photos.flatMap((photo) => ['-loop', '1', '-t', '1', '-i', photo]),
    '-filter_complex', 'concat=n=3:v=1:a=0,scale=-2:480,pad=640:480:(ow-iw)/2:0:color=white,fps=15,format=yuv420p',
    '-f', 'yuv4mpegpipe', file,
  ]);
}

/** Chromium flags that play `file` as the camera and grant it without asking. */
export const handCameraArgs = (file) =>
  ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-video-capture=${file}`];
