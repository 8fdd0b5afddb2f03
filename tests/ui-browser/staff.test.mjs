// The staff view in a real browser: engraving, Eastern accidentals, overlay placement, colours,
// fitting and redraws, measured on the rendered SVG.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { repoRoot, startUi } from './harness.mjs';

const quarterToneFlat = '\uE280';
let ui;
let page;
let problems;

before(async () => {
  ui = await startUi();
  ({ page, problems } = await ui.open('/testpages/staff.html', { readySelector: 'body[data-ready]' }));
});

after(async () => {
  await ui?.close();
});

/** Per note of a fixture: VexFlow's note box (its pointer rect), glyph texts and notehead colour. */
function notesOf(fixture) {
  return page.evaluate((name) => {
    const groups = document.querySelectorAll(`[data-fixture="${name}"] svg > .vf-stavenote`);
    return [...groups].map((group) => {
      const rect = group.querySelector(':scope > rect');
      const head = group.querySelector('.vf-notehead text');
      return {
        x: Number(rect.getAttribute('x')),
        bottom: Number(rect.getAttribute('y')) + Number(rect.getAttribute('height')),
        glyphs: [...group.querySelectorAll('text')].map((t) => t.textContent).join(''),
        fill: head ? getComputedStyle(head).fill : null,
      };
    });
  }, fixture);
}

function overlayTexts(fixture) {
  return page.evaluate((name) => [...document.querySelectorAll(`[data-fixture="${name}"] .staff-overlay text`)]
    .map((t) => ({ text: t.textContent, x: Number(t.getAttribute('x')), y: Number(t.getAttribute('y')) })), fixture);
}

test('loads without errors, outside requests or policy violations, with Bravura in place', async () => {
  assert.deepEqual(problems, { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] });
  assert.equal(await page.evaluate(() => document.fonts.check('30pt Bravura')), true);
  assert.equal(await page.evaluate(() => document.fonts.check("16px 'Ludara Arabic'", 'راست')), true);
});

test('the rast staff carries jins brackets and Eastern names, moved below the brackets', async () => {
  const notes = await notesOf('rast-full');
  assert.equal(notes.length, 8);
  const b = Math.max(...notes.map((n) => n.bottom));
  const texts = await overlayTexts('rast-full');
  const names = texts.filter((t) => Math.abs(t.y - (b + 50)) < 0.01).map((t) => t.text);
  assert.deepEqual(names, ['راست', 'دوكاه', 'سيكاه', 'جهاركاه', 'نوا', 'حسيني', 'أوج', 'كردان']);
  const labels = texts.filter((t) => Math.abs(t.y - (b + 28)) < 0.01);
  assert.deepEqual(labels.map((t) => t.text), ['جنس راست', 'جنس راست']);
  assert.ok(Math.abs(labels[0].x - (notes[0].x + notes[3].x) / 2) < 0.01);
  assert.ok(Math.abs(labels[1].x - (notes[4].x + notes[7].x) / 2) < 0.01);

  const brackets = await page.$$eval('[data-fixture="rast-full"] .staff-bracket', (paths) => paths.map((p) => p.getAttribute('d')));
  const line = b + 12;
  const corners = (x1, x2) => [x1 - 6, line - 6, x1 - 6, line, x2 + 14, line, x2 + 14, line - 6];
  const numbers = (d) => d.split(/[ML ]+/).filter(Boolean).map(Number);
  const expected = [corners(notes[0].x, notes[3].x), corners(notes[4].x, notes[7].x)];
  brackets.map(numbers).forEach((drawn, i) => {
    drawn.forEach((value, j) => assert.ok(Math.abs(value - expected[i][j]) < 0.01, `bracket ${i}: ${brackets[i]}`));
  });

  const arcs = texts.filter((t) => t.text.endsWith('تون')).map((t) => t.text);
  assert.deepEqual(arcs, ['١ تون', '٣/٤ تون', '٣/٤ تون', '١ تون', '١ تون', '٣/٤ تون', '٣/٤ تون']);

  // Self-sized: the name row plus 26, no degrees shown here.
  const height = await page.$eval('[data-fixture="rast-full"] svg', (svg) => Number(svg.getAttribute('height')));
  assert.equal(height, Math.round(b + 50 + 26));
});

test('E half-flat is engraved with the quarter-tone flat; naturals carry no accidental', async () => {
  const notes = await notesOf('rast-full');
  assert.ok(notes[2].glyphs.includes(quarterToneFlat), 'E half-flat 4');
  assert.ok(notes[6].glyphs.includes(quarterToneFlat), 'B half-flat 4');
  for (const i of [0, 1, 3, 4, 5, 7]) assert.equal([...notes[i].glyphs].length, 1, `note ${i} is a bare notehead`);
  // The rest standing for E half-flat in the rhythm fixture has no accidental.
  const rhythm = await notesOf('rhythm');
  assert.ok(!rhythm[2].glyphs.includes(quarterToneFlat));
});

test('verdict and active colours', async () => {
  const fills = (await notesOf('verdicts')).map((n) => n.fill);
  assert.deepEqual(fills, ['rgb(47, 125, 82)', 'rgb(184, 134, 11)', 'rgb(176, 58, 31)']);
});

// Half size would make the note names 6 px: the staff stops at 0.88 (names of 11 px) and scrolls.
test('eight notes are 632 wide, drawn no smaller than 0.88 in a 316-wide container, which scrolls', async () => {
  const box = await page.$eval('[data-fixture="rast-half"] svg', (svg) => {
    const r = svg.getBoundingClientRect();
    return { width: r.width, height: r.height, naturalWidth: Number(svg.getAttribute('width')), naturalHeight: Number(svg.getAttribute('height')) };
  });
  assert.equal(box.naturalWidth, 632);
  assert.ok(Math.abs(box.width - 632 * 0.88) < 0.5, `drawn ${box.width} wide`);
  assert.ok(Math.abs(box.height - box.naturalHeight * 0.88) < 0.5);
  const panel = await page.$eval('[data-fixture="rast-half"] .staff-panel', (el) => el.getBoundingClientRect().height);
  assert.ok(Math.abs(panel - box.naturalHeight * 0.88) < 0.5);
  const frame = await page.$eval('[data-fixture="rast-half"] figure', (el) => ({ scroll: el.scrollWidth, client: el.clientWidth, left: el.scrollLeft }));
  assert.ok(frame.scroll > frame.client, 'the staff scrolls sideways');
  assert.equal(frame.left, 0, 'from the clef');
  // A staff cut at the edge says that the rest lies further on; one that fits says nothing.
  assert.equal(await page.$eval('[data-fixture="rast-half"] .staff-scroll-hint', (el) => el.textContent),
    'المدرج أعرض من مكانه — مرّره إلى اليمين لترى بقيّته');
  assert.equal(await page.$$eval('[data-fixture="verdicts"] .staff-scroll-hint', (els) => els.length), 0);
});

test('a staff that starts empty fits its container once notes come, and follows its resizing', async () => {
  const drawn = () => page.$eval('[data-fixture="growing"]', (section) => ({
    panel: section.querySelector('.staff-panel').getBoundingClientRect().width,
    svg: section.querySelector('svg').getBoundingClientRect().width,
    natural: Number(section.querySelector('svg').getAttribute('width')),
  }));
  const cases = [[1, 558, 198], [8, 558, 632], [8, 316, 632], [3, 316, 322]];
  for (const [count, container, natural] of cases) {
    await page.evaluate(([n, w]) => {
      document.querySelector('[data-fixture="growing"]').style.width = `${w}px`;
      window.staffFixtures.setGrowing(n);
    }, [count, container]);
    await page.waitForFunction((n) => document.querySelectorAll('[data-fixture="growing"] svg > .vf-stavenote').length === n, count);
    await page.waitForTimeout(100);
    const box = await drawn();
    const expected = Math.max(Math.min(container, natural), natural * 0.88);
    assert.equal(box.natural, natural, `${count} notes`);
    assert.ok(Math.abs(box.panel - expected) < 0.5, `${count} notes in ${container}: panel ${box.panel}`);
    assert.ok(Math.abs(box.svg - expected) < 0.5, `${count} notes in ${container}: staff ${box.svg}`);
  }
});

test('triplets, rests, dots, double bar and the ninth degree in the same numerals as the first eight', async () => {
  const tuplets = await page.$$eval('[data-fixture="rhythm"] svg .vf-tuplet', (g) => g.length);
  assert.equal(tuplets, 1);
  const texts = await overlayTexts('rhythm');
  const degrees = texts.filter((t) => /^[0-9٠-٩]+$/.test(t.text)).map((t) => t.text);
  assert.deepEqual(degrees, ['١', '٢', '٣', '٤', '٥', '٦', '٧', '٨', '٩']);
  assert.equal(await page.$$eval('[data-fixture="rhythm"] svg .vf-stavebarline', (g) => g[g.length - 1].querySelectorAll('rect').length), 2);
});

test('a caption for screen readers, a failure notice, and nothing for no notes', async () => {
  assert.equal(await page.$eval('[data-fixture="rast-half"] figcaption', (c) => c.textContent), 'مقام الراست');
  assert.equal(await page.$eval('[data-fixture="verdicts"] figcaption', (c) => c.textContent), 'دو، مي، فا');
  const notice = await page.$eval('[data-fixture="failure"] [role="alert"]', (p) => p.textContent);
  assert.match(notice, /^تعذّر رسم المدرج: .+/);
  assert.equal(await page.$$eval('[data-fixture="failure"] .staff-overlay', (g) => g.length), 0);
  assert.equal(await page.$eval('[data-fixture="empty"]', (s) => s.childElementCount), 0);
});

test('recolours in place for a new active note, and redraws for neither that nor a new caption', async () => {
  const mark = (name) => page.evaluate((n) => {
    document.querySelector(`[data-fixture="${n}"] svg`).dataset.seen = '1';
  }, name);
  const stillSame = (name) => page.$eval(`[data-fixture="${name}"] svg`, (svg) => svg.dataset.seen === '1');

  await mark('rast-half');
  await page.evaluate(() => window.staffFixtures.setCaption('مقام'));
  await page.waitForFunction(() => document.querySelector('[data-fixture="rast-half"] figcaption').textContent === 'مقام');
  assert.equal(await stillSame('rast-half'), true);

  // A new active note recolours the engraved notes in place: heads, stems and the half-flat take
  // the note's ink, the ledger line under C keeps the staff's grey.
  await mark('verdicts');
  await page.evaluate(() => window.staffFixtures.setActive(0));
  await page.waitForFunction(() => document.querySelectorAll('[data-fixture="verdicts"] svg > .vf-stavenote')[1].querySelector('.vf-notehead text').getAttribute('fill') === null);
  assert.equal(await stillSame('verdicts'), true);
  const inks = await page.evaluate(() => [...document.querySelectorAll('[data-fixture="verdicts"] svg > .vf-stavenote')]
    .map((note) => [...new Set([...note.querySelectorAll('*')].flatMap((part) => ['fill', 'stroke']
      .map((attribute) => part.getAttribute(attribute)).filter((value) => value && value !== 'none')))].sort()));
  assert.deepEqual(inks, [['#2f7d52', '#444'], [], ['#b03a1f']]);
  const glyphs = (await notesOf('verdicts')).map((n) => n.glyphs);
  assert.ok(glyphs[1].length > 1, 'the half-flat is drawn beside its head');
});

test('screenshot of the rast staff', async () => {
  const dir = join(repoRoot, 'test-artifacts');
  await mkdir(dir, { recursive: true });
  await page.evaluate(() => window.staffFixtures.setActive(1));
  const clip = await page.evaluate(() => {
    const boxes = ['rast-half', 'rast-full', 'verdicts'].map((name) => document.querySelector(`[data-fixture="${name}"] .staff-panel`).getBoundingClientRect());
    const left = Math.min(...boxes.map((b) => b.left));
    const top = Math.min(...boxes.map((b) => b.top));
    return { x: left, y: top, width: Math.max(...boxes.map((b) => b.right)) - left, height: Math.max(...boxes.map((b) => b.bottom)) - top };
  });
  await page.screenshot({ path: join(dir, 'staff-rast.png'), clip });
});
