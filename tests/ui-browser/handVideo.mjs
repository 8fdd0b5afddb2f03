// Videos of real hands for Chromium's fake camera, made at test time from the MIT-licensed photos
// of the fingerpose package as landscape Y4M files (needs ffmpeg): one hand in three poses, and two
// hands playing, the picking hand stroking up and down beside a still fretting hand.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { repoRoot } from './harness.mjs';

const photo = (name) => join(repoRoot, 'node_modules/fingerpose/assets', `${name}.jpg`);
const ffmpeg = (args) => execFileSync('ffmpeg', ['-v', 'error', '-y', ...args]);

/** One hand, a second in each of the three photos, 640 × 480 at 15 frames a second. */
export function makeHandVideo(file) {
  const photos = ['nocurl', 'halfcurl', 'fullcurl'].map(photo);
  ffmpeg([
    ...photos.flatMap((path) => ['-loop', '1', '-t', '1', '-i', path]),
    '-filter_complex', 'concat=n=3:v=1:a=0,scale=-2:480,pad=640:480:(ow-iw)/2:0:color=white,fps=15,format=yuv420p',
    '-f', 'yuv4mpegpipe', file,
  ]);
}

// Each half second the picking hand makes one 0.3 s stroke of 58 px (an eighth of the frame's
// height), down then up, and rests for the rest: the rests give the stroke finder its resting speed.
const STROKE = '(1-cos(PI*min(mod(t,0.5)/0.3,1)))/2';
const PICK_Y = `(H-h)/2+(1-2*floor(mod(t,1)/0.5))*(58*${STROKE}-29)`;

/**
 * Two hands from one photo: the hand seen side-on, cropped to itself and widened so that its palm
 * passes the framing's size check, still on the right as the fretting hand; its mirror image, a
 * little narrower, on the left as the picking hand. Composed at 640 × 480 and written at 320 × 240,
 * which costs the landmarker less and keeps every normalised length. The 60 frames a second let the
 * mirror's loop take the next frame as soon as a detection ends: on a 30 Hz camera a detection of
 * 34–66 ms leaves exactly 15 processed frames a second, the framing's floor. Two seconds, looped.
 */
export function makeTwoHandVideo(file) {
  ffmpeg([
    '-f', 'lavfi', '-i', 'color=c=0xcbbfb1:s=640x480:r=60:d=2',
    '-loop', '1', '-framerate', '60', '-t', '2', '-i', photo('nocurl'),
    '-filter_complex', '[1]crop=270:640:135:0,split[a][b];[a]scale=338:480[fret];[b]hflip,scale=270:480[pick];'
      + `[0][fret]overlay=x=W-w:y=(H-h)/2[bg];[bg][pick]overlay=x=0:y='${PICK_Y}':eval=frame,scale=320:240,format=yuv420p`,
    '-f', 'yuv4mpegpipe', file,
  ]);
}

/** Chromium flags that play `file` as the camera and grant it without asking. */
export const handCameraArgs = (file) =>
  ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-video-capture=${file}`];
