// The camera mirror in Chromium: videos of real hands played as the camera (made at test time
// from the photos in the fingerpose package), the landmarker loaded from the page's own /vision/
// files, the skeleton, the hands line and the checklist; each reason the camera cannot run, with
// its text; and a demonstration take watched by the mirror while two hands play, with its notes,
// zoom and replay.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer, watchPage } from './harness.mjs';
import { handCameraArgs, makeHandVideo, makeTwoHandVideo } from './handVideo.mjs';

let dev;
let work;
let handVideo;
let twoHandVideo;
const browsers = [];

before(async () => {
  dev = await startDevServer();
  work = await mkdtemp(join(tmpdir(), 'ludara-mirror-'));
  handVideo = join(work, 'hand.y4m');
  makeHandVideo(handVideo);
  twoHandVideo = join(work, 'two-hands.y4m');
  makeTwoHandVideo(twoHandVideo);
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await dev?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

/** A fresh browser whose camera is as `camera` says: the one-hand or the two-hand video, none, or refused. */
async function browserWith(camera) {
  const flags = {
    hand: handCameraArgs(handVideo),
    hands: handCameraArgs(twoHandVideo),
    none: ['--use-fake-ui-for-media-stream'],
    refused: ['--use-fake-device-for-media-stream', '--deny-permission-prompts'],
  }[camera];
  const context = await chromium.launchPersistentContext(await mkdtemp(join(work, 'profile-')), {
    executablePath: chromiumPath, headless: true, args: [...chromiumArgs, ...flags], viewport: { width: 1200, height: 900 },
  });
  browsers.push(context);
  return context;
}

/** A screen with the mirror on (free play unless `go` opens another), its camera switched on from the panel's button. */
async function openMirror(context, prepare = async () => {}, go = (page) => page.locator('[data-nav="freeplay"]').click()) {
  const page = await context.newPage();
  const problems = watchPage(page, dev.baseUrl);
  await prepare(page);
  await page.goto(`${dev.baseUrl}/index.html`);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { mirror: true, instrumentId: 'oud' } }));
  });
  await page.reload();
  await go(page);
  await page.locator('.mirror-panel button[data-action="enable"]').click();
  return { page, problems };
}

const mirrorState = (page) => page.locator('.mirror-panel').getAttribute('data-mirror');
// The runtime writes its start-up notes to the console's error stream.
const realErrors = (messages) => messages.filter((text) => !text.startsWith('INFO:'));

test('a real hand on the camera: the mirror draws it, names what it sees and shows the checklist', async () => {
  const { page, problems } = await openMirror(await browserWith('hand'));
  await page.waitForSelector('.mirror-panel[data-mirror="running"]', { timeout: 60_000 });
  // A hand is reported: the oud's hands line asks for the pick once one hand is seen.
  await page.waitForFunction(() => document.querySelector('[data-part="hands"]')?.textContent === 'لم أميّز اليدين بعد — حرّك ريشتك قليلاً', null, { timeout: 60_000 });
  const view = await page.evaluate(() => {
    const canvas = document.querySelector('.mirror-view canvas');
    const g = canvas.getContext('2d');
    const pixels = g.getImageData(0, 0, canvas.width, canvas.height).data;
    // The skeleton's gold (217, 164, 65): the photos hold nothing of that colour.
    let gold = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (Math.abs(pixels[i] - 217) < 30 && Math.abs(pixels[i + 1] - 164) < 30 && Math.abs(pixels[i + 2] - 65) < 40) gold++;
    }
    return { width: canvas.width, height: canvas.height, gold, fps: Number(document.querySelector('[data-part="status"]').dataset.fps) };
  });
  assert.deepEqual([view.width, view.height], [640, 480]);
  assert.ok(view.gold > 200, `skeleton pixels: ${view.gold}`);
  assert.ok(view.fps > 0, `fps ${view.fps}`);
  const checks = await page.locator('.mirror-panel [data-check]').evaluateAll((items) => items.map((li) => li.dataset.check));
  assert.deepEqual(checks, ['light', 'distance', 'bothHands', 'roles']);
  // One hand can never satisfy "both hands".
  assert.equal(await page.locator('[data-check="bothHands"]').getAttribute('data-ok'), 'false');
  await page.locator('.mirror-panel button[data-action="disable"]').click();
  assert.equal(await mirrorState(page), 'idle');
  assert.deepEqual({ ...problems, consoleErrors: realErrors(problems.consoleErrors) },
    { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
});

test('each reason the camera cannot run shows its text', async () => {
  const cases = [
    { reason: 'noDevice', camera: 'none', text: 'لم أجد كاميرا متّصلة' },
    { reason: 'denied', camera: 'refused', text: 'لم تُسمح الكاميرا — اسمح بها من إعدادات النظام ثم أعد المحاولة' },
    { reason: 'modelMissing', camera: 'hand', text: 'ملفات المرآة غير مثبّتة — ',
      prepare: (page) => page.route('**/vision/hand_landmarker*.task', (route) => route.fulfill({ status: 404 })) },
    { reason: 'failed', camera: 'hand', text: 'تعذّر تشغيل الكاميرا',
      prepare: (page) => page.route('**/vision/wasm/**', (route) => route.fulfill({ status: 404 })) },
    { reason: 'unsupported', camera: 'hand', text: 'هذا المتصفّح لا يدعم الكاميرا — جرّب تطبيق سطح المكتب',
      prepare: (page) => page.addInitScript(() => { delete MediaDevices.prototype.getUserMedia; }) },
  ];
  for (const { reason, camera, text, prepare } of cases) {
    const { page } = await openMirror(await browserWith(camera), prepare);
    const notice = page.locator('.mirror-panel [data-reason]');
    await notice.waitFor({ timeout: 60_000 });
    assert.equal(await notice.getAttribute('data-reason'), reason);
    assert.ok((await notice.textContent()).startsWith(text), `${reason}: ${await notice.textContent()}`);
    // The panel offers a fresh start.
    assert.equal(await page.locator('.mirror-panel button[data-action="enable"]').count(), 1, reason);
    await page.close();
  }
});

test('a demonstration take with the mirror on: hand notes under the results, the zoom and a replay of a note', async (t) => {
  const { page, problems } = await openMirror(await browserWith('hands'), async () => {}, (p) => p.locator('.practice-item[data-exercise="u0-e8-play-do-major"]').click());
  await page.waitForSelector('.mirror-panel[data-mirror="running"]', { timeout: 60_000 });
  // The stroking hand is told from the still one, and the still one is near enough to measure.
  await page.waitForFunction(() => document.querySelector('[data-part="hands"]')?.textContent === 'يد الزند · يد الريشة', null, { timeout: 60_000 });
  await page.waitForFunction(() => ['distance', 'bothHands', 'roles']
    .every((id) => document.querySelector(`[data-check="${id}"]`)?.dataset.ok === 'true'), null, { timeout: 30_000 });

  // The zoom: the fretting hand first, the reach stepped toward the fingers, the hand swapped, hidden and shown again.
  const zoom = page.locator('.mirror-panel [data-part="zoom-head"]');
  assert.equal(await zoom.locator('.zoom-label').textContent(), 'يد الزند عن قرب');
  await zoom.getByRole('button', { name: 'ارفع النظر نحو الأصابع' }).click();
  assert.equal(await zoom.getAttribute('data-reach'), '1');
  await zoom.getByRole('button', { name: 'بدّل اليد' }).click();
  assert.equal(await zoom.locator('.zoom-label').textContent(), 'يد الريشة عن قرب');
  const zoomPicture = () => page.evaluate(() => {
    const canvas = document.querySelector('.mirror-zoom canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const shades = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97) shades.add(pixels[i] >> 4);
    return { height: canvas.getBoundingClientRect().height, shades: shades.size };
  });
  await page.waitForFunction(() => document.querySelector('.mirror-zoom canvas')?.width > 0, null, { timeout: 10_000 });
  const picture = await zoomPicture();
  assert.equal(picture.height, 200);
  assert.ok(picture.shades > 3, `the zoom shows a picture: ${picture.shades} shades`);
  await zoom.getByRole('button', { name: 'أخفِ التقريب' }).click();
  await page.getByRole('button', { name: 'أظهر التقريب' }).click();
  await page.waitForSelector('.mirror-panel [data-part="zoom-head"]');

  // The mirror's rate through the take, read from its status line: a take refused as unusable
  // must have had the mirror under the framing's rate for part of it, even where the rate has
  // recovered by the end.
  await page.evaluate(() => {
    window.takeRates = [];
    const sample = () => {
      if (document.querySelector('.results-card')) return;
      const rate = Number(document.querySelector('[data-part="status"]')?.dataset.fps);
      if (Number.isFinite(rate)) window.takeRates.push(rate);
      setTimeout(sample, 200);
    };
    sample();
  });
  await page.getByRole('button', { name: 'جرّب بدون عود — عزف نظيف' }).click();
  await page.waitForSelector('.results-card', { timeout: 30_000 });
  const take = await page.waitForSelector('.mirror-panel[data-take]', { timeout: 10_000 });
  const judged = {
    take: await take.getAttribute('data-take'),
    strokes: Number(await take.getAttribute('data-strokes-seen')),
    fps: Number(await page.locator('[data-part="status"]').getAttribute('data-fps')),
    slowestInTake: Math.min(...await page.evaluate(() => window.takeRates)),
    framing: await page.locator('.mirror-panel [data-framing]').getAttribute('data-framing'),
    said: await page.locator('.mirror-notes p:last-child, .notice[data-problem]').allTextContents(),
  };
  console.log(`the mirror on the demonstration: ${JSON.stringify(judged)}`);

  const watch = page.locator('.verdict-row button[data-action="watch"]');
  assert.ok(await watch.count() > 0, 'a filmed take offers replays');
  await watch.nth(3).click();
  const player = page.locator('[data-part="replay"]');
  await page.waitForFunction(() => Number(document.querySelector('[data-part="replay"]')?.dataset.frame) >= 0, null, { timeout: 5000 });
  assert.equal(await player.getAttribute('data-speed'), '0.5');
  assert.match(await player.locator('strong').textContent(), / — شاهد نفسك$/);
  await player.getByRole('button', { name: '×٠.٢٥' }).click();
  assert.equal(await player.getAttribute('data-speed'), '0.25');
  // Paused, so that the picture under test is not replaced while it decodes.
  await player.getByRole('button', { name: 'أوقف' }).click();
  assert.equal(await player.getAttribute('data-playing'), 'false');
  const image = await player.locator('img').evaluate((img) => img.decode().then(() => [img.naturalWidth, getComputedStyle(img).transform]));
  assert.deepEqual(image, [400, 'matrix(-1, 0, 0, 1, 0, 0)']);
  await player.getByRole('button', { name: 'أغلِق' }).click();
  assert.equal(await player.count(), 0);
  // The mirror's verdict on the take. Two hands cost the landmarker 55–70 ms a frame on a 2-core
  // machine without a GPU, about the 15 frames a second the framing asks for: where it falls short,
  // the take must be refused for that reason and say so; where it does not, the picking hand's
  // strokes must have been found.
  const unusableNote = judged.said.includes('لم أرَ ما يكفي لأقول شيئاً عن هذه المحاولة');
  if (judged.take === 'usable') {
    assert.equal(unusableNote, false);
    assert.ok(judged.strokes > 0, 'strokes seen');
  } else {
    // At the edge the last frames may just pass while most of the take did not.
    const slow = judged.framing === 'vision.framing.tooSlow' || judged.fps < 16 || judged.slowestInTake < 16;
    assert.deepEqual({ slow, unusableNote }, { slow: true, unusableNote: true }, `an unusable take: ${JSON.stringify(judged)}`);
    t.diagnostic(`this machine ran the mirror at ${judged.fps} frames a second, too slow for hand notes on the take`);
  }
  assert.deepEqual({ ...problems, consoleErrors: realErrors(problems.consoleErrors) },
    { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
});
