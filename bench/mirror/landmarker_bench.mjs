// The hand landmarker's cost per frame in headless Chromium, on a video of a real hand played as
// the camera: the same runtime files and options the mirror uses, one detection at a time.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer } from '../../tests/ui-browser/harness.mjs';
import { handCameraArgs, makeHandVideo } from '../../tests/ui-browser/handVideo.mjs';

const DETECTIONS = 150;
const work = await mkdtemp(join(tmpdir(), 'ludara-landmarker-'));
const video = join(work, 'hand.y4m');
makeHandVideo(video);
const dev = await startDevServer();
const context = await chromium.launchPersistentContext(join(work, 'profile'), {
  executablePath: chromiumPath, headless: true,
  args: [...chromiumArgs, ...handCameraArgs(video)],
});
try {
  const page = await context.newPage();
  await page.goto(`${dev.baseUrl}/index.html`);
  const result = await page.evaluate(async (count) => {
    const { browserVision } = await import('/mirror/capture/browserVision.ts');
    const created = performance.now();
    const landmarker = await browserVision.createLandmarker('full');
    const createMs = performance.now() - created;
    const surface = browserVision.createVideo(await browserVision.openCamera());
    await surface.play();
    const times = [];
    let hands = 0;
    for (let i = 0; i < count; i++) {
      await new Promise((resolve) => setTimeout(resolve, 34));
      const start = performance.now();
      hands += landmarker.detectForVideo(surface.element, start).landmarks.length;
      times.push(performance.now() - start);
    }
    surface.release();
    landmarker.close();
    return { createMs, first: times[0], rest: times.slice(1).sort((a, b) => a - b), hands };
  }, DETECTIONS);
  const median = result.rest[Math.floor(result.rest.length / 2)];
  const p90 = result.rest[Math.floor(result.rest.length * 0.9)];
  console.log(`landmarker: created in ${result.createMs.toFixed(0)} ms, first detection ${result.first.toFixed(0)} ms, ` +
    `then median ${median.toFixed(1)} ms, p90 ${p90.toFixed(1)} ms; hands found in ${result.hands} of ${DETECTIONS} frames`);
} finally {
  await context.close();
  await dev.close();
  await rm(work, { recursive: true, force: true });
}
