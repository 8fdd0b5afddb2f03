// Videos of real hands for Chromium's fake camera, made at test time from the MIT-licensed photos
// of the fingerpose package as landscape Y4M files (needs ffmpeg): one hand in three poses, two
// hands playing, the picking hand stroking up and down beside a still fretting hand, and takes in
// which the fretting hand moves at known times against the notes.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, renameSync } from 'node:fs';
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

/** A note every this many seconds in the take videos, the first one note after the loop's start. */
export const NOTE_S = 0.7;
const ease = (x) => `(1-cos(PI*min(max(${x},0),1)))/2`;
// The picking hand strokes through each note: a 0.3 s stroke centred on the note's start, down
// then up on alternate notes.
const STROKE_UP = `1-2*floor(mod(t+0.15,${2 * NOTE_S})/${NOTE_S})`;
const TAKE_PICK_Y = `(H-h)/2+(${STROKE_UP})*(58*${ease(`mod(t+0.15,${NOTE_S})/0.3`)}-29)`;
// The fretting hand's steps: 64 px (about 0.8 of its palm, a change of position) toward the
// picking hand and back on alternate notes, each step taking 0.15 s and starting `lead` seconds
// before its note. Smaller steps drown in the lighter model's jitter of the still hand.
const step = (lead) => {
  const w = `mod(t+${lead},${2 * NOTE_S})`;
  return `64*if(lt(${w},${NOTE_S}),${ease(`${w}/0.15`)},1-${ease(`(${w}-${NOTE_S})/0.15`)})`;
};

/**
 * How the fretting hand moves in a take video, as an ffmpeg expression of t giving its leftward
 * shift in pixels of the 640 × 480 composition (left is toward the picking hand), and the loop's
 * length.
 */
export const fretting = {
  /** Still through the take; two notes long. */
  still: { shift: '0', seconds: 2 * NOTE_S },
  /**
   * A step for every note: settled 0.15 s before its start for the first four notes, and 0.2 s
   * later for the last four, still moving for 0.05 s after the note sounds.
   */
  lateFromFifth: { shift: step(`if(lt(t,${4.5 * NOTE_S}),0.3,0.1)`), seconds: 10 * NOTE_S },
  /** Creeping 64 px (about a palm width) toward the picking hand from the first note to the eighth. */
  drifting: { shift: `64*min(max((t-${NOTE_S})/${7 * NOTE_S},0),1)`, seconds: 10 * NOTE_S },
};

/**
 * A take video: the two hands of `makeTwoHandVideo`, the picking hand stroking through a note every
 * 0.7 s, the fretting hand moving as `motion` says; a magenta square in the top-left corner marks
 * the loop's first two frames, so that a test can start its take at a known point of the picture.
 * Made once per motion into `folder` and kept there.
 */
export function makeTakeVideo(folder, motion) {
  const file = join(folder, `take-${createHash('sha256').update(JSON.stringify(motion)).digest('hex').slice(0, 12)}.y4m`);
  if (existsSync(file)) return file;
  const partial = `${file}.part`;
  ffmpeg([
    '-f', 'lavfi', '-i', `color=c=0xcbbfb1:s=640x480:r=60:d=${motion.seconds}`,
    '-loop', '1', '-framerate', '60', '-t', String(motion.seconds), '-i', photo('nocurl'),
    '-filter_complex', '[1]crop=270:640:135:0,split[a][b];[a]scale=338:480[fret];[b]hflip,scale=270:480[pick];'
      + `[0][fret]overlay=x='W-w-(${motion.shift})':y=(H-h)/2:eval=frame[bg];[bg][pick]overlay=x=-24:y='${TAKE_PICK_Y}':eval=frame,`
      + "drawbox=x=0:y=0:w=48:h=48:color=black:t=fill,drawbox=x=0:y=0:w=48:h=48:color=magenta:t=fill:enable='lt(t,0.03)',"
      + 'scale=320:240,format=yuv420p',
    '-f', 'yuv4mpegpipe', partial,
  ]);
  renameSync(partial, file);
  return file;
}
