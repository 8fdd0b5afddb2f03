// What the student sees in the real window: Arabic drawn by the bundled face must come out exactly
// as the installed copy of the same face draws it (a face cut into unicode-range pieces shaped
// words off their line and dots off their letters in WebKitGTK while the whole face did not), and
// neither window flashes light before its dark page paints.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import * as fontkit from 'fontkit';
import { PNG } from 'pngjs';
import { By } from 'selenium-webdriver';
import {
  freshHome, isMainWindow, openSession, paintedScreenshot, screenColours, sleep, startApp, visibleWindows, windowGeometry,
} from './harness.mjs';

// Words that came apart: "من", "عليّ", "مسافات", "دستان", "سنت", "تون".
const sentence = 'بين دستان ودستان مسافات من ربع تون إلى تون — خمسون سنتاً عليّ أن أسمعها، ١٢٣';

let session;
before(async () => {
  session = await openSession(freshHome());
});
after(async () => {
  await session?.close();
});

// The file behind the page's own face for Arabic at this weight, fetched from inside the page.
async function bundledArabicFace(driver, weight) {
  const base64 = await driver.executeAsyncScript(`
    const [weight, done] = arguments;
    const family = getComputedStyle(document.body).fontFamily.split(',')[0].trim().replace(/^["']|["']$/g, '');
    const covers = (range, cp) => !range || range.split(',').some((part) => {
      const [lo, hi] = part.trim().replace(/^U\\+/i, '').split('-').map((h) => parseInt(h.replace(/\\?/g, '0'), 16));
      return cp >= lo && cp <= (hi ?? lo);
    });
    let url = null;
    for (const sheet of document.styleSheets) {
      for (const rule of sheet.cssRules) {
        if (!(rule instanceof CSSFontFaceRule)) continue;
        const style = rule.style;
        const ruleFamily = style.getPropertyValue('font-family').trim().replace(/^["']|["']$/g, '');
        const ruleWeight = style.getPropertyValue('font-weight').trim() || '400';
        const sameWeight = ruleWeight === String(weight) || (weight === 400 && ruleWeight === 'normal') || (weight === 700 && ruleWeight === 'bold');
        if (ruleFamily !== family || !sameWeight || !covers(style.getPropertyValue('unicode-range'), 0x0645)) continue;
        const src = /url\\(["']?([^"')]+)["']?\\)/.exec(style.getPropertyValue('src'));
        if (src) url = new URL(src[1], sheet.href ?? location.href).href;
      }
    }
    if (!url) return done(null);
    fetch(url).then((r) => r.arrayBuffer()).then((buffer) => {
      let text = '';
      for (const byte of new Uint8Array(buffer)) text += String.fromCharCode(byte);
      done(btoa(text));
    }, () => done(null));`, weight);
  assert.ok(base64, `the page has a face of its own for Arabic at weight ${weight}`);
  return Buffer.from(base64, 'base64');
}

function installedCopy(face) {
  const family = face.familyName;
  const style = face.subfamilyName;
  const files = execFileSync('fc-list', [`:family=${family}:style=${style}`, 'file'], { encoding: 'utf8' })
    .split('\n').map((line) => line.replace(/:\s*$/, '').trim()).filter(Boolean);
  assert.ok(files.length > 0, `${family} ${style} is installed (fonts-noto-core)`);
  return readFileSync(files[0]);
}

async function drawBoth(driver, installed, weight) {
  await driver.executeAsyncScript(`
    const [fontBase64, weight, sentence, done] = arguments;
    document.getElementById('render-check')?.remove();
    const style = document.createElement('style');
    style.textContent = "@font-face { font-family: 'Installed Copy'; font-weight: " + weight + "; src: url(data:font/ttf;base64," + fontBase64 + "); }";
    const box = document.createElement('div');
    box.id = 'render-check';
    box.append(style);
    box.style.cssText = 'position: fixed; inset: 0; z-index: 1000; background: #fff;';
    for (const [id, family] of [['bundled', getComputedStyle(document.body).fontFamily], ['installed', "'Installed Copy'"]]) {
      const line = document.createElement('p');
      line.id = 'render-' + id;
      line.dir = 'rtl';
      line.textContent = sentence;
      line.style.cssText = 'margin: 20px; padding: 8px 12px; width: 980px; background: #fff; color: #000; font-size: 30px; line-height: 2.2; white-space: nowrap; font-weight: ' + weight + ';';
      line.style.fontFamily = family;
      box.append(line);
    }
    document.body.append(box);
    Promise.all([document.fonts.load(weight + " 30px 'Installed Copy'", sentence), document.fonts.ready])
      .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));`,
  installed.toString('base64'), weight, sentence);
}

async function shot(driver, id) {
  return PNG.sync.read(Buffer.from(await paintedScreenshot(driver, By.id(id)), 'base64'));
}

/** Pixels whose colour differs by more than a faint edge shade, per pixel inked in either line. */
function differingShare(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let differing = 0;
  let inked = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const delta = Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - b.data[i + c])));
    if (delta > 40) differing += 1;
    if (Math.min(a.data[i], b.data[i]) < 128) inked += 1;
  }
  assert.ok(inked > 0, 'the sentence was drawn');
  return differing / inked;
}

for (const weight of [400, 700]) {
  test(`Arabic at weight ${weight} draws as the installed copy of the bundled face draws it`, async () => {
    const { driver } = session;
    const bundled = await bundledArabicFace(driver, weight);
    const face = fontkit.create(bundled);
    const installed = installedCopy(face);
    await drawBoth(driver, installed, weight);
    const share = differingShare(await shot(driver, 'render-bundled'), await shot(driver, 'render-installed'));
    await driver.executeScript("document.getElementById('render-check').remove()");
    assert.ok(share < 0.02, `${face.fullName}: ${(share * 100).toFixed(1)} pixels in 100 inked ones differ from the installed copy`);
  });
}

const isLight = (colour) => [16, 8, 0].every((shift) => ((colour >> shift) & 0xff) > 0xc0);

/** Points near a window's corners, where both pages show only their background. */
function cornerPoints({ x, y, width, height }) {
  const inset = 6;
  return [[inset, inset], [width - inset, inset], [inset, height - inset], [width - inset, height - inset]]
    .map(([dx, dy]) => ({ x: x + dx, y: y + dy }));
}

test('neither window shows a light frame before its page paints', async () => {
  const app = startApp(freshHome());
  const watched = new Map(); // window id → its corner points
  const light = new Set();
  try {
    const end = Date.now() + 12000;
    let mainSeenAt = null;
    while (Date.now() < end && (mainSeenAt === null || Date.now() - mainSeenAt < 1500)) {
      for (const window of visibleWindows(app.pid)) {
        if (watched.has(window.id)) continue;
        watched.set(window.id, { main: isMainWindow(window), points: cornerPoints(windowGeometry(window.id)) });
        if (isMainWindow(window)) mainSeenAt = Date.now();
      }
      for (const [, { main, points }] of watched) {
        if (screenColours(points).some(isLight)) light.add(main ? 'main' : 'splash');
      }
      await sleep(2);
    }
    assert.ok(mainSeenAt !== null, 'the main window came up');
    assert.deepEqual([...light], []);
  } finally {
    app.kill();
  }
});
