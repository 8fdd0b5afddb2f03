// What the lite landmark model costs in accuracy against the full one: both run on the very same
// camera frames of two take videos (a still fretting hand beside a stroking picking hand, and a
// fretting hand creeping 64 px toward the picking hand), not in real time, so a busy machine does
// not change the figures. Printed per model: both hands found, the fretting hand's spread about
// its mean (jitter on the still video, the creep on the other), its palm width and range of travel,
// and the picking hand's stroke travel, all in palm widths; then how far the two models' fretting
// palm centres lie apart on the same frames.
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer } from '../../tests/ui-browser/harness.mjs';
import { fretting, handCameraArgs, makeTakeVideo } from '../../tests/ui-browser/handVideo.mjs';

const FRAMES = 100;
const videos = join(tmpdir(), 'ludara-take-videos');
mkdirSync(videos, { recursive: true });
const work = await mkdtemp(join(tmpdir(), 'ludara-accuracy-'));
const dev = await startDevServer();

/** Both models on the same `FRAMES` frames of the video of `motion`, one frame every 40 ms of the camera. */
async function measure(motion) {
  const context = await chromium.launchPersistentContext(join(work, `profile-${Math.random()}`), {
    executablePath: chromiumPath, headless: true, args: [...chromiumArgs, ...handCameraArgs(makeTakeVideo(videos, motion))],
  });
  try {
    const page = await context.newPage();
    await page.goto(`${dev.baseUrl}/index.html`);
    return await page.evaluate(async (count) => {
      const { browserVision } = await import('/mirror/capture/browserVision.ts');
      const { palmCentre, palmWidth, pickPoint } = await import('/mirror/capture/geometry.ts');
      const models = { lite: await browserVision.createLandmarker('lite'), full: await browserVision.createLandmarker('full') };
      const surface = browserVision.createVideo(await browserVision.openCamera());
      await surface.play();
      const video = surface.element;
      const canvas = document.createElement('canvas');
      canvas.width = video.videoWidth;
      canvas.height = video.videoHeight;
      const g = canvas.getContext('2d', { willReadFrequently: true });
      const seen = { lite: [], full: [] };
      for (let i = 0; i < count; i++) {
        await new Promise((resolve) => setTimeout(resolve, 40));
        g.drawImage(video, 0, 0);
        const pixels = g.getImageData(0, 0, canvas.width, canvas.height);
        for (const [name, landmarker] of Object.entries(models)) {
          const hands = landmarker.detectForVideo(pixels, i * 40 + 1).landmarks.map((landmarks) => ({ landmarks, score: 1 }));
          // The fretting hand is the one on the right of the picture.
          const sorted = hands.map((hand) => ({ hand, centre: palmCentre(hand) })).filter((h) => h.centre).sort((a, b) => a.centre.x - b.centre.x);
          seen[name].push(sorted.length === 2 ? { t: i * 0.04, fret: sorted[1], pick: pickPoint(sorted[0].hand) } : null);
        }
      }
      surface.release();
      Object.values(models).forEach((m) => m.close());
      const rms = (values) => Math.sqrt(values.reduce((s, v) => s + v * v, 0) / Math.max(1, values.length));
      return Object.fromEntries(Object.entries(seen).map(([name, frames]) => {
        const both = frames.filter(Boolean);
        const widths = both.map((f) => palmWidth(f.fret.hand));
        const width = widths.sort((a, b) => a - b)[widths.length >> 1] ?? 0;
        const xs = both.map((f) => f.fret.centre.x);
        const meanX = xs.reduce((s, x) => s + x, 0) / Math.max(1, xs.length);
        const ys = both.map((f) => f.pick?.y).filter((y) => y !== undefined);
        return [name, {
          bothHands: `${both.length}/${frames.length}`,
          palmWidth: width.toFixed(4),
          frettingJitterPalms: (rms(xs.map((x) => x - meanX)) / width).toFixed(3),
          pickTravelPalms: ((Math.max(...ys) - Math.min(...ys)) / width).toFixed(2),
          frettingRangePalms: ((Math.max(...xs) - Math.min(...xs)) / width).toFixed(2),
          centres: frames.map((f) => f && [f.fret.centre.x, f.fret.centre.y, width]),
        }];
      }));
    }, FRAMES);
  } finally {
    await context.close();
  }
}

try {
  for (const [name, motion] of Object.entries({ still: fretting.still, drifting: fretting.drifting })) {
    const result = await measure(motion);
    for (const [model, { centres, ...figures }] of Object.entries(result)) console.log(`${name} video, ${model} model: ${JSON.stringify(figures)}`);
    const apart = result.lite.centres.map((a, i) => {
      const b = result.full.centres[i];
      return a && b ? Math.hypot(a[0] - b[0], a[1] - b[1]) / b[2] : null;
    }).filter((d) => d !== null).sort((x, y) => x - y);
    console.log(`${name} video: the models' fretting palm centres lie a median ${apart[apart.length >> 1]?.toFixed(3)} ` +
      `(p90 ${apart[Math.floor(apart.length * 0.9)]?.toFixed(3)}) palm widths apart on ${apart.length} frames`);
  }
} finally {
  await dev.close();
  await rm(work, { recursive: true, force: true });
}
