// The play screen's layout at the window sizes students use, for a lesson's exercise and a saved
// melody's practice: the staff fits its card (nothing cut at the right, no scrollbar over its end)
// and the start/stop button stays where it was when a take starts, so the stop click lands on it;
// the take's curve, opened at the foot of the screen, is brought into view.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { openShell, repoRoot, startUi } from './harness.mjs';

before(async () => {
  await mkdir(join(repoRoot, 'test-artifacts'), { recursive: true });
});

const noProblems = { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] };

// C4 D4 E4 F4 G4, a melody as the composing screen saves it.
const melody = {
  id: 'mfive', createdAt: '2026-01-01T00:00:00.000Z', nameAr: 'خمس نغمات', bpm: 90,
  notes: [120, 124, 128, 130, 134].map((q) => ({ q, beats: 1, rest: false, seconds: 0.67, edited: false, cents: 0, conf: 1 })),
};

const screens = {
  exercise: async (page) => {
    await page.locator('.practice-item[data-exercise="u0-e8-play-do-major"]').click();
  },
  melody: async (page) => {
    await page.locator('[data-nav="compose"]').click();
    await page.locator('[data-action="practiseSaved"]').click();
  },
};

const box = (page, selector) => page.locator(selector).evaluate((element) => {
  const { x, y, width, height } = element.getBoundingClientRect();
  return { x: Math.round(x), y: Math.round(y), width: Math.round(width), height: Math.round(height) };
});

for (const [width, height] of [[1200, 840], [900, 640]]) {
  for (const [name, open] of Object.entries(screens)) {
    test(`${name} at ${width}×${height}: the staff fits and the button stays put`, async () => {
      const ui = await startUi({ viewport: { width, height } });
      try {
        const { page, problems } = await openShell(ui, { instrumentId: 'oud' }, { melodies: [melody] });
        await open(page);
        await page.waitForSelector('.play-exercise .staff-card svg .vf-stavenote');
        await page.waitForFunction(() => document.fonts.status === 'loaded');

        const staff = await page.locator('.play-exercise .staff-card figure').evaluate((figure) => ({
          content: figure.scrollWidth, shown: figure.clientWidth,
          panel: figure.querySelector('.staff-panel').getBoundingClientRect().right,
          card: figure.closest('.staff-card').getBoundingClientRect().right,
        }));
        assert.ok(staff.content <= staff.shown, `the staff needs ${staff.content} px in ${staff.shown}`);
        assert.ok(staff.panel <= staff.card, 'the staff ends inside its card');

        const before = await box(page, '.start-stop');
        assert.ok(before.y + before.height <= height, `the start button at y ${before.y} shows without scrolling`);
        await page.screenshot({ path: join(repoRoot, `test-artifacts/play-layout-${name}-${width}-idle.png`) });
        await page.getByRole('button', { name: 'جرّب بأخطاء' }).click();
        await page.waitForSelector('.play-exercise[data-phase="listening"] .next-at');
        await page.waitForSelector('.live-panel[data-live="onTarget"]', { timeout: 10_000 });
        const during = await box(page, '.start-stop');
        await page.screenshot({ path: join(repoRoot, `test-artifacts/play-layout-${name}-${width}-take.png`) });
        assert.deepEqual(during, before, 'the stop button is where the start button was');
        await page.locator('.start-stop').click();
        await page.waitForSelector('.play-exercise[data-phase="graded"] .results-card');

        // The take's curve opens at the foot of the screen, and is brought into view.
        await page.getByRole('button', { name: '▸ أرِني منحنى عزفي' }).click();
        const curve = page.locator('.take-curve canvas');
        await curve.waitFor();
        await page.waitForTimeout(300);
        const shown = await curve.evaluate((canvas) => {
          const { top, bottom } = canvas.getBoundingClientRect();
          return top >= 0 && bottom <= window.innerHeight;
        });
        assert.ok(shown, 'the opened curve is in view');
        await curve.screenshot({ path: join(repoRoot, `test-artifacts/play-layout-${name}-${width}-curve.png`) });
        assert.deepEqual(problems, noProblems);
      } finally {
        await ui.close();
      }
    });
  }
}
