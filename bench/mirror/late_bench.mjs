// How well the late-finger rule times the fretting hand under each landmark model: the take video
// whose last four notes are struck before the hand has arrived (and the creeping one, which has no
// late note) is fed to the landmarker frame by frame at a chosen camera rate and phase, on the
// video's own clock, so a busy machine changes nothing. Printed per model, rate and phase: the
// notes read as late (4 5 6 7 are; 0 1 2 3 never must be), the hand's jitter between frames and
// the reach the rule allowed it, in palm widths.
import { mkdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer } from '../../tests/ui-browser/harness.mjs';
import { fretting, makeTakeVideo, NOTE_S } from '../../tests/ui-browser/handVideo.mjs';

const VIDEO_FPS = 60;
const RATES = [15, 20, 30];
const PHASES = [0, 0.5];
const videos = join(tmpdir(), 'ludara-take-videos');
mkdirSync(videos, { recursive: true });

/** The Y4M video's frames as planes of bytes (4:2:0, as `makeTakeVideo` writes them). */
function y4mFrames(file) {
  const data = readFileSync(file);
  const headerEnd = data.indexOf(10);
  const header = data.subarray(0, headerEnd).toString();
  const width = Number(/ W(\d+)/.exec(header)[1]);
  const height = Number(/ H(\d+)/.exec(header)[1]);
  const size = (width * height * 3) / 2;
  const frames = [];
  for (let at = headerEnd + 1; at + 6 + size <= data.length; at += 6 + size) frames.push(data.subarray(at + 6, at + 6 + size));
  return { width, height, frames };
}

const work = await mkdtemp(join(tmpdir(), 'ludara-late-'));
const dev = await startDevServer();
const context = await chromium.launchPersistentContext(join(work, 'profile'), { executablePath: chromiumPath, headless: true, args: chromiumArgs });
try {
  const page = await context.newPage();
  await page.goto(`${dev.baseUrl}/index.html`, { timeout: 300_000 });
  for (const model of ['lite', 'full']) {
    await page.evaluate(async (name) => {
      const { browserVision } = await import('/mirror/capture/browserVision.ts');
      window.__landmarker?.close();
      window.__landmarker = await browserVision.createLandmarker(name);
    }, model);
    for (const [motion, rates] of [['lateFromFifth', RATES], ['drifting', [20]]]) {
      const { width, height, frames } = y4mFrames(makeTakeVideo(videos, fretting[motion]));
      for (const rate of rates) {
        for (const phase of PHASES) {
          // The landmarker's clock must only run forward: each pass starts a second past the last.
          await page.evaluate(() => {
            window.__fretting = [];
            window.__since = (window.__last ?? 0) + 1000;
          });
          const step = VIDEO_FPS / rate;
          for (let i = Math.round(phase * step); i < frames.length; i += step) {
            await page.evaluate(async ([planes, w, h, t]) => {
              const yuv = Uint8Array.from(atob(planes), (c) => c.charCodeAt(0));
              const image = new ImageData(w, h);
              const u0 = w * h;
              const v0 = u0 + (w * h) / 4;
              for (let y = 0; y < h; y++) {
                for (let x = 0; x < w; x++) {
                  const c = 1.164 * (yuv[y * w + x] - 16);
                  const k = (y >> 1) * (w >> 1) + (x >> 1);
                  const u = yuv[u0 + k] - 128;
                  const v = yuv[v0 + k] - 128;
                  const o = 4 * (y * w + x);
                  image.data.set([c + 1.596 * v, c - 0.392 * u - 0.813 * v, c + 2.017 * u, 255], o);
                }
              }
              const { handCentre, palmCentre, palmWidth } = await import('/mirror/capture/geometry.ts');
              window.__last = window.__since + t * 1000;
              const hands = window.__landmarker.detectForVideo(image, window.__last).landmarks.map((landmarks) => ({ landmarks, score: 1 }));
              // The fretting hand is the one on the right of the picture.
              const [fret] = hands.filter((hand) => palmCentre(hand)).sort((a, b) => palmCentre(b).x - palmCentre(a).x);
              if (hands.length === 2 && fret) window.__fretting.push({ t, centre: palmCentre(fret), palmWidth: palmWidth(fret), hand: handCentre(fret) });
            }, [Buffer.from(frames[i]).toString('base64'), width, height, i / VIDEO_FPS]);
          }
          const read = await page.evaluate(async (noteS) => {
            const { handJitter, lateFingers, palmOf } = await import('/mirror/notes/fusion.ts');
            const samples = window.__fretting;
            const verdicts = Array.from({ length: 8 }, (_, index) => ({
              index, outcome: 'matched', centsError: 0, pitchGrade: 'ممتاز', timingError: null, timingGrade: null, messageAr: '', expected: {},
              played: { qIndex: 0, centsOffset: 0, tStart: noteS * (index + 1), tEnd: noteS * (index + 1.7), conf: 1 },
            }));
            const palm = palmOf(samples);
            const jitter = handJitter(samples, palm);
            return { frames: samples.length, jitter, found: lateFingers(verdicts, [], samples)?.noteIndices ?? [] };
          }, NOTE_S);
          console.log(`${model} model, ${motion} video at ${rate} frames a second, phase ${phase} frame: late notes [${read.found.join(' ')}] ` +
            `(${read.frames} frames, jitter ${read.jitter.toFixed(3)} palm widths between frames)`);
        }
      }
    }
  }
} finally {
  await context.close();
  await dev.close();
  await rm(work, { recursive: true, force: true });
}
