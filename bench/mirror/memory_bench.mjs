// Memory over a 10-minute filmed take: the replay film of the hand video, 12 frames a second of
// camera time for 10 minutes, as the mirror films it (drawn at 400 px, JPEG 0.55). The film's
// frames, their bytes, the page's JS heap and the browser's resident memory are printed as the
// take goes on; the film must stop growing at its 90-second cap.
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer } from '../../tests/ui-browser/harness.mjs';
import { handCameraArgs, makeHandVideo } from '../../tests/ui-browser/handVideo.mjs';

const TAKE_S = 600;
const REPORT_EVERY_S = 60;
const work = await mkdtemp(join(tmpdir(), 'ludara-film-'));
const video = join(work, 'hand.y4m');
const profile = join(work, 'profile');
makeHandVideo(video);
const dev = await startDevServer();
const context = await chromium.launchPersistentContext(profile, {
  executablePath: chromiumPath, headless: true, args: [...chromiumArgs, ...handCameraArgs(video), '--enable-precise-memory-info'],
});

/** Resident memory of every process of this browser (found by its own profile folder), in MB. */
function browserRssMb() {
  const pids = execFileSync('pgrep', ['-f', profile]).toString().trim().split('\n');
  let kb = 0;
  for (const pid of pids) {
    try {
      kb += Number(/VmRSS:\s+(\d+)/.exec(execFileSync('cat', [`/proc/${pid}/status`]).toString())?.[1] ?? 0);
    } catch {
      // A helper process that ended between listing and reading holds nothing.
    }
  }
  return kb / 1024;
}

try {
  const page = await context.newPage();
  await page.goto(`${dev.baseUrl}/index.html`);
  await page.evaluate(async () => {
    const { browserVision } = await import('/mirror/capture/browserVision.ts');
    const { FilmCamera } = await import('/mirror/zoom/film.ts');
    const surface = browserVision.createVideo(await browserVision.openCamera());
    await surface.play();
    window.filmBench = { film: new FilmCamera(), video: surface.element, next: 0 };
  });
  const rows = [];
  for (let until = REPORT_EVERY_S; until <= TAKE_S; until += REPORT_EVERY_S) {
    // Camera frames at 30 a second of take time; the film keeps those that are due, one encoding at a time.
    const row = await page.evaluate(async (end) => {
      const bench = window.filmBench;
      for (; bench.next < end * 30; bench.next++) {
        const t = bench.next / 30;
        const before = bench.film.recorder.lastAt;
        bench.film.shoot(bench.video, t);
        while (bench.film.encoding) await new Promise((resolve) => setTimeout(resolve, 0));
        if (bench.film.recorder.lastAt === before && bench.film.recorder.due(t)) throw new Error(`frame at ${t} not kept`);
      }
      const frames = bench.film.recorder.frames;
      return {
        frames: frames.length, filmMb: frames.reduce((sum, f) => sum + f.frame.size, 0) / 2 ** 20,
        heapMb: performance.memory.usedJSHeapSize / 2 ** 20, span: frames[frames.length - 1].t - frames[0].t,
      };
    }, until);
    rows.push({ atS: until, ...row, rssMb: browserRssMb() });
    const r = rows[rows.length - 1];
    console.log(`t=${r.atS}s: ${r.frames} frames over ${r.span.toFixed(1)} s, film ${r.filmMb.toFixed(1)} MB, ` +
      `JS heap ${r.heapMb.toFixed(1)} MB, browser RSS ${r.rssMb.toFixed(0)} MB`);
  }
  const capped = rows.filter((r) => r.atS >= 120);
  const growth = capped[capped.length - 1].rssMb - capped[0].rssMb;
  console.log(`film capped at ${Math.max(...rows.map((r) => r.frames))} frames (limit ${90 * 12 + 1}); ` +
    `browser RSS from 2 to 10 minutes changed by ${growth.toFixed(0)} MB`);
} finally {
  await context.close();
  await dev.close();
  await rm(work, { recursive: true, force: true });
}
