// The camera assist in Chromium, with the browser's fake camera (a picture without hands, so the
// setup checklist keeps failing) and a scripted stand-in for the Core that plays the service: the
// privacy line of an account with the grant, the block offered once a check has failed 12 s, one
// real frame sent as JPEG at most 512 wide, and the service's diagnosis shown as its fix.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer } from './harness.mjs';

let dev;
let work;
let context;

before(async () => {
  dev = await startDevServer();
  work = await mkdtemp(join(tmpdir(), 'ludara-assist-'));
  context = await chromium.launchPersistentContext(join(work, 'profile'), {
    executablePath: chromiumPath, headless: true, viewport: { width: 1200, height: 900 },
    args: [...chromiumArgs, '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
  });
});

after(async () => {
  await context?.close();
  await dev?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

const account = { id: 'u1', username: 'samir', nameAr: 'سمير', issuedAt: 1, expiresAt: 4_000_000_000, grants: { assist: true, telemetry: false } };
const diagnosis = { confident: true, cause: 'backlit', saw_ar: ' نافذة مضيئة خلف العازف ' };

test('an account with the grant asks once and sees the fix for the cause the service names', async () => {
  const page = await context.newPage();
  await page.addInitScript(({ record, answer }) => {
    window.__calls = [];
    const answers = {
      credential_read: () => JSON.stringify(record),
      assist_setup: () => ({ ok: true, body: { diagnosis: answer } }),
    };
    window.webkit = { messageHandlers: { ludara: { postMessage: async (text) => {
      const message = JSON.parse(text);
      window.__calls.push(message);
      return answers[message.command]?.() ?? null;
    } } } };
  }, { record: { raw: 'tok-1', account }, answer: diagnosis });
  await page.goto(`${dev.baseUrl}/index.html`);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { mirror: true, instrumentId: 'oud' } }));
  });
  await page.reload();
  await page.locator('[data-nav="freeplay"]').click();
  await page.locator('.mirror-panel button[data-action="enable"]').click();
  await page.waitForSelector('.mirror-panel[data-mirror="running"]', { timeout: 60_000 });
  assert.equal(await page.locator('[data-part="privacy"]').textContent(),
    'الصورة لا تُحفَظ — ولا تغادر جهازك إلا إطاراً واحداً حين تسأل المساعد الخارجي بنفسك');

  const ask = page.locator('[data-part="assist"] button[data-action="assist"]');
  await page.waitForSelector('[data-part="assist"] button[data-action="assist"]:not([disabled])', { timeout: 60_000 });
  assert.equal(await ask.textContent(), 'لماذا لا تنضبط الصورة؟');
  await ask.click();
  await page.waitForSelector('[data-part="assist"] [data-cause="backlit"]', { timeout: 20_000 });
  const block = await page.locator('[data-part="assist"]').innerText();
  assert.ok(block.includes('الضوء خلفك فتظهر يداك ظلاً — أدر جلستك أو اجعل الضوء أمامك'), block);
  assert.ok(block.includes('ما ظهر في الصورة: نافذة مضيئة خلف العازف'), block);
  assert.equal(await ask.isDisabled(), true);

  const sent = await page.evaluate(() => window.__calls.filter((m) => m.command === 'assist_setup').map((m) => m.args));
  assert.equal(sent.length, 1);
  const [{ token, instrument, failing, quality, frameBase64 }] = sent;
  assert.deepEqual([token, instrument], ['tok-1', 'oud']);
  assert.ok(['light', 'distance', 'bothHands', 'roles'].includes(failing), failing);
  assert.deepEqual(Object.keys(quality).sort(), ['detectionRate', 'fps', 'handScale', 'luminance']);
  assert.ok(Object.values(quality).every(Number.isFinite), JSON.stringify(quality));
  // The frame is the camera's picture as JPEG, without a data-URL prefix, never wider than 512.
  assert.match(frameBase64, /^\/9j\//);
  const size = await page.evaluate(async ([frame]) => {
    const image = new Image();
    image.src = `data:image/jpeg;base64,${frame}`;
    await image.decode();
    const video = document.querySelector('.mirror-view canvas');
    return { w: image.naturalWidth, h: image.naturalHeight, videoW: video.width, videoH: video.height };
  }, [frameBase64]);
  const width = Math.min(512, size.videoW);
  assert.deepEqual([size.w, size.h], [width, Math.round((width / size.videoW) * size.videoH)]);
});
