// The exercises without a microphone as a student meets them in Chromium, at the window sizes
// students use: staff writing's verdict brought into view with its score, and no pointer onwards
// from a failed attempt.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { openShell, repoRoot, startUi } from './harness.mjs';

before(async () => {
  await mkdir(join(repoRoot, 'test-artifacts'), { recursive: true });
});

const noProblems = { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] };

/** A fresh window with an empty store on the oud, and the exercise opened from the practice set. */
async function openExercise(ui, exerciseId) {
  const opened = await openShell(ui, { instrumentId: 'oud' });
  await opened.page.locator(`.practice-item[data-exercise="${exerciseId}"]`).click();
  await opened.page.waitForSelector(`.exercise-frame[data-exercise="${exerciseId}"]`);
  return opened;
}

/** Whether an element lies wholly inside the window. */
const inView = (page, locator) => locator.evaluate((element) => {
  const { top, bottom } = element.getBoundingClientRect();
  return top >= 0 && bottom <= window.innerHeight;
});

for (const [width, height] of [[1200, 840], [900, 640]]) {
  test(`writing D major with two mistakes at ${width}×${height}: the verdict in view, its score, no way onwards`, async () => {
    const ui = await startUi({ viewport: { width, height } });
    try {
      const { page, problems } = await openExercise(ui, 'u0-e4-write-re-major');
      for (const letter of ['ري', 'مي', 'فا', 'صول', 'لا', 'سي', 'دو', 'ري']) {
        await page.locator('[data-palette="note"] button', { hasText: new RegExp(`^${letter}$`) }).click();
      }
      await page.getByRole('button', { name: 'تحقّق' }).click();
      await page.waitForSelector('.write-outcome .problem');
      await page.waitForTimeout(300);
      const problemsShown = page.locator('.write-outcome .problem');
      assert.equal(await problemsShown.count(), 2);
      assert.equal(await page.locator('.write-score').innerText(),
        'النتيجة: ٧٥٪ — تُجتاز الكتابة بلا خطأ واحد، فصحّح ما عُلِّم وتحقّق من جديد');
      for (let i = 0; i < 2; i++) assert.ok(await inView(page, problemsShown.nth(i)), `warning ${i + 1} in view`);
      assert.equal(await page.locator('.next-step').count(), 0, 'no next step after a failed writing');
      await page.screenshot({ path: join(repoRoot, `test-artifacts/write-failed-${width}.png`) });
      assert.deepEqual(problems, noProblems);
    } finally {
      await ui.close();
    }
  });
}
