// Processed frames a second of the mirror's own camera session over a 20 s take, two hands on the
// camera (the two-hand video played by headless Chromium's fake camera), once per model bundle,
// with each detection's cost. The target is a median of at least 15 frames a second.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer } from '../../tests/ui-browser/harness.mjs';
import { handCameraArgs, makeTwoHandVideo } from '../../tests/ui-browser/handVideo.mjs';

const TAKE_S = 20;
const WARM_S = 3;
const TARGET_FPS = 15;
const MODELS = process.argv.slice(2).length > 0 ? process.argv.slice(2) : ['lite', 'full'];

const work = await mkdtemp(join(tmpdir(), 'ludara-rate-'));
const video = join(work, 'two-hands.y4m');
makeTwoHandVideo(video);
const dev = await startDevServer();
const context = await chromium.launchPersistentContext(join(work, 'profile'), {
  executablePath: chromiumPath, headless: true, args: [...chromiumArgs, ...handCameraArgs(video)],
});

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.floor(sorted.length / 2)];
};

let failed = false;
try {
  const page = await context.newPage();
  await page.goto(`${dev.baseUrl}/index.html`);
  for (const model of MODELS) {
    const run = await page.evaluate(async ({ model, takeS, warmS }) => {
      const { browserVision } = await import('/mirror/capture/browserVision.ts');
      const { CameraSession } = await import('/mirror/capture/cameraSession.ts');
      const { ModelChoice } = await import('/mirror/capture/modelChoice.ts');
      const costs = [];
      const platform = {
        ...browserVision,
        createLandmarker: async (chosen) => {
          const landmarker = await browserVision.createLandmarker(chosen);
          return {
            model: landmarker.model,
            detectForVideo(element, at) {
              const start = performance.now();
              const result = landmarker.detectForVideo(element, at);
              costs.push([performance.now() - start, result.landmarks.length]);
              return result;
            },
            close: () => landmarker.close(),
          };
        },
      };
      const stamps = [];
      const session = new CameraSession({ onFrame: (frame) => stamps.push([performance.now(), frame.hands.length]), choice: new ModelChoice(model, false) }, platform);
      await session.start();
      await new Promise((resolve) => setTimeout(resolve, (warmS + takeS) * 1000));
      session.stop();
      const from = stamps.find(([at]) => at >= stamps[0][0] + warmS * 1000)[0];
      const perSecond = Array.from({ length: takeS }, (_, s) => stamps.filter(([at]) => at >= from + s * 1000 && at < from + (s + 1) * 1000).length);
      const take = stamps.filter(([at]) => at >= from && at < from + takeS * 1000);
      const warmCosts = costs.slice(costs.length - take.length);
      return { perSecond, twoHands: take.filter(([, hands]) => hands === 2).length, frames: take.length, costs: warmCosts };
    }, { model, takeS: TAKE_S, warmS: WARM_S });
    const fps = median(run.perSecond);
    const twoHandCosts = run.costs.filter(([, hands]) => hands === 2).map(([ms]) => ms);
    console.log(`${model} model: median ${fps} processed frames a second over ${TAKE_S} s (slowest second ${Math.min(...run.perSecond)}, ` +
      `fastest ${Math.max(...run.perSecond)}); both hands in ${run.twoHands} of ${run.frames} frames; ` +
      `detection with two hands median ${median(twoHandCosts).toFixed(1)} ms, p90 ${[...twoHandCosts].sort((a, b) => a - b)[Math.floor(twoHandCosts.length * 0.9)]?.toFixed(1)} ms`);
    if (model === MODELS[0] && fps < TARGET_FPS) failed = true;
  }
} finally {
  await context.close();
  await dev.close();
  await rm(work, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
