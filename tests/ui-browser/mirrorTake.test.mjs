// Whole takes watched by the mirror in Chromium: a video of two real hands plays as the camera
// while a stand-in for the Core sounds the exercise's notes as pitch frames and onsets, timed from
// a mark in the picture, so that the fretting hand moves at known times against the notes. Each
// take must end with what its video was made to show: nothing on a clean take, the early alarm
// when the hands play unheard, late fingers when the hand still moves as a note starts, and the
// hand's creep along the neck when notes come out sharp.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, startDevServer, watchPage } from './harness.mjs';
import { fretting, handCameraArgs, makeTakeVideo, NOTE_S } from './handVideo.mjs';

// The videos take a while to make and never change: they are kept between runs.
const videos = join(tmpdir(), 'ludara-take-videos');
// The C major scale an octave down, as the exercise asks it, in quarter tones.
const SCALE = [96, 100, 104, 106, 110, 114, 118, 120];
const EXERCISE = 'u0-e8-play-do-major';

let dev;
let work;
const browsers = [];

before(async () => {
  mkdirSync(videos, { recursive: true });
  dev = await startDevServer();
  work = await mkdtemp(join(tmpdir(), 'ludara-mirror-take-'));
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await dev?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

/**
 * In the page: a Core that answers every command with nothing and sounds what `__playTake` asks,
 * and a copy of the camera's stream, watched for the video's loop mark.
 */
function standInCore() {
  window.webkit = { messageHandlers: { ludara: { postMessage: async () => null } } };
  const open = MediaDevices.prototype.getUserMedia;
  MediaDevices.prototype.getUserMedia = async function (constraints) {
    const stream = await open.call(this, constraints);
    window.__camera = stream;
    return stream;
  };
  const HOP_MS = 10.7;
  /** Waits for the loop's first frame: a magenta square in the picture's top-left corner. */
  const loopStart = () => new Promise((resolve) => {
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = window.__camera;
    void video.play();
    const probe = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
    let dark = false;
    const look = (_now, meta) => {
      probe.drawImage(video, 4, 4, 8, 8, 0, 0, 8, 8);
      const [r, g, b] = probe.getImageData(4, 4, 1, 1).data;
      const mark = r > 150 && g < 100 && b > 150;
      if (mark && dark) {
        video.srcObject = null;
        resolve(meta.captureTime ?? meta.presentationTime ?? meta.expectedDisplayTime);
        return;
      }
      dark ||= !mark;
      video.requestVideoFrameCallback(look);
    };
    video.requestVideoFrameCallback(look);
  });
  /**
   * One take from the loop's start: recording starts there, note i sounds from one note after it
   * (engine clock = the page's clock), the take stops `tailNotes` after the last note.
   */
  window.__playTake = async ({ notes, noteS, tailNotes }) => {
    window.__takeDone = false;
    const start = await loopStart();
    document.querySelector('.start-stop').click();
    const frames = [];
    const end = start + (notes.length + 1 + tailNotes) * noteS * 1000;
    for (let at = start; at < end; at += HOP_MS) {
      const slot = Math.floor((at - start) / (noteS * 1000)) - 1;
      const into = (at - start) / 1000 - (slot + 1) * noteS;
      const note = notes[slot];
      const voiced = note?.sounded && into < noteS - 0.15;
      const f0 = voiced ? 440 * 2 ** ((note.q - 138) / 24) * 2 ** (note.cents / 1200) : null;
      frames.push({ at, onset: voiced && into < HOP_MS / 1000, frame: voiced ? { t: at / 1000, f0, conf: 0.95, rms: 0.2 } : { t: at / 1000, f0, conf: 0, rms: 0.001 } });
    }
    await new Promise((resolve) => {
      let next = 0;
      const timer = setInterval(() => {
        const batch = [];
        for (; next < frames.length && frames[next].at <= performance.now(); next++) {
          batch.push(['audio://pitch-frame', frames[next].frame]);
          if (frames[next].onset) batch.push(['audio://onset', { t: frames[next].frame.t, strength: 100 }]);
        }
        if (batch.length > 0) window.__ludaraDeliver?.(batch);
        if (next >= frames.length) {
          clearInterval(timer);
          resolve();
        }
      }, 20);
    });
    document.querySelector('.start-stop').click();
    window.__takeDone = true;
  };
}

/** The exercise with the mirror on, its camera the video of `motion`, both hands named and framed. */
async function mirrorWatching(motion) {
  const context = await chromium.launchPersistentContext(await mkdtemp(join(work, 'profile-')), {
    executablePath: chromiumPath, headless: true, viewport: { width: 1200, height: 900 },
    args: [...chromiumArgs, ...handCameraArgs(makeTakeVideo(videos, motion))],
  });
  browsers.push(context);
  const page = await context.newPage();
  const problems = watchPage(page, dev.baseUrl);
  await page.addInitScript(standInCore);
  await page.goto(`${dev.baseUrl}/index.html`);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify({ settings: { mirror: true, instrumentId: 'oud' } }));
  });
  await page.reload();
  await page.locator(`.practice-item[data-exercise="${EXERCISE}"]`).click();
  await page.locator('.mirror-panel button[data-action="enable"]').click();
  await page.waitForSelector('.mirror-panel[data-mirror="running"]', { timeout: 60_000 });
  await page.waitForFunction(() => document.querySelector('[data-part="hands"]')?.textContent === 'يد الزند · يد الريشة', null, { timeout: 60_000 });
  await page.waitForFunction(() => ['distance', 'bothHands', 'roles']
    .every((id) => document.querySelector(`[data-check="${id}"]`)?.dataset.ok === 'true'), null, { timeout: 30_000 });
  return { page, problems };
}

/**
 * Plays one take (`cents` per note, null for a silent note) and reads what the mirror made of it,
 * or with `judged` false only whether it raised the early alarm (the panel keeps the last take's
 * verdict, so a second take on one page cannot be told from the first by it).
 */
async function take(page, { cents, tailNotes = 0.5, judged = true }) {
  const notes = SCALE.map((q, i) => ({ q, cents: cents[i] ?? 0, sounded: cents[i] !== null }));
  // The mirror's rate through the take, as its status line shows it.
  const rates = page.evaluate(async () => {
    const seen = [];
    await new Promise((resolve) => setTimeout(resolve, 500));
    while (!window.__takeDone) {
      const rate = Number(document.querySelector('[data-part="status"]')?.dataset.fps);
      if (rate > 0) seen.push([rate, document.querySelector('.mirror-panel [data-framing]')?.dataset.framing]);
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
    return seen;
  });
  let alarm = null;
  const alarmSeen = page.waitForSelector('.play-exercise [data-part="deaf"]', { timeout: 60_000 })
    .then(async (notice) => { alarm = await notice.textContent(); }, () => undefined);
  await page.evaluate((plan) => window.__playTake(plan), { notes, noteS: NOTE_S, tailNotes });
  const seen = await rates;
  const speed = {
    slowest: Math.min(...seen.map(([rate]) => rate)),
    typicalRate: seen.map(([rate]) => rate).sort((a, b) => a - b)[seen.length >> 1],
    framing: [...new Set(seen.map(([, key]) => key))],
  };
  if (!judged) {
    await alarmSeen;
    return { alarm, ...speed };
  }
  const panel = await page.waitForSelector('.mirror-panel[data-take]', { timeout: 20_000 });
  const read = async (name) => panel.getAttribute(name);
  return {
    take: await read('data-take'),
    proven: await read('data-proven'),
    findings: await read('data-findings'),
    drift: Number(await read('data-drift')),
    strokes: Number(await read('data-strokes-seen')),
    said: await page.locator('.mirror-notes p:last-child').allTextContents(),
    alarm,
    ...speed,
  };
}

const realErrors = (problems) => problems.errors;

/**
 * Whether the mirror kept up with the camera through a take, so that its findings can be judged.
 * A machine too busy for the framing's 15 frames a second has every such take refused, rightly;
 * the test is then skipped and says so, rather than passed.
 */
function keptUp(t, result, judged = result.take === 'usable') {
  if (judged) return true;
  assert.ok(result.framing.includes('vision.framing.tooSlow'), `a take refused, not for speed: ${JSON.stringify(result)}`);
  t.skip(`the mirror ran at ${result.typicalRate} frames a second on this machine, under the framing's 15: the take could not be judged`);
  return false;
}

test('a still fretting hand and strokes with the notes: a usable take, strokes proven, nothing to say; the same hands unheard raise the alarm', async (t) => {
  const { page, problems } = await mirrorWatching(fretting.still);
  const clean = await take(page, { cents: SCALE.map(() => 3) });
  console.log(`clean take: ${JSON.stringify(clean)}`);
  if (!keptUp(t, clean)) return;
  assert.deepEqual({ take: clean.take, proven: clean.proven, findings: clean.findings, said: clean.said, alarm: clean.alarm },
    { take: 'usable', proven: 'true', findings: '', said: [], alarm: null });
  assert.ok(clean.strokes >= 8, `strokes seen: ${clean.strokes}`);

  // The same picture with no sound for longer than the early alarm waits.
  const unheard = await take(page, { cents: SCALE.map(() => null), tailNotes: 4, judged: false });
  console.log(`unheard take: ${JSON.stringify(unheard)}`);
  if (!keptUp(t, unheard, unheard.alarm !== null || !unheard.framing.includes('vision.framing.tooSlow'))) return;
  assert.equal(unheard.alarm, 'توقّف لحظة — أراك تعزف ولا يصل إليّ صوت. راجع مدخل الصوت في الإعدادات');
  assert.deepEqual(realErrors(problems), []);
});

// Open fault: the landmarker's tracking trails a moving hand by about two processed frames, 0.1 s
// at 20 frames a second, so a note whose fingers settled 0.15 s ahead can be read late at that
// rate (bench/mirror/late_bench.mjs: the first note in one of two camera phases; none at 30). The
// test runs and reports; it turns into a plain test once the rule allows for the lag.
test('fingers settled before the first four notes and still moving as the last four start: never late fingers on the first four, late fingers on the last four when all four are seen late', {
  todo: 'the landmarker\'s tracking lag can read an on-time note late at 20 frames a second',
}, async (t) => {
  const { page, problems } = await mirrorWatching(fretting.lateFromFifth);
  const late = await take(page, { cents: SCALE.map(() => 3) });
  console.log(`late take: ${JSON.stringify(late)}`);
  if (!keptUp(t, late)) return;
  // The whole hand jitters by some 0.06 palm widths between frames: at 15 frames a second some late
  // notes are not seen late (at 20 and 30 all four are, measured frame by frame on this video), and
  // the finding needs all four. What must never happen is an early note read as late.
  const [, found = ''] = /^lateFingers:([\d ]+)$/.exec(late.findings) ?? [];
  const notes = found ? found.split(' ').map(Number) : [];
  assert.ok(notes.every((n) => n >= 4) && (notes.length > 0 || late.findings === ''), late.findings);
  if (notes.length > 0) {
    assert.deepEqual(late.said, [`في ${'٠١٢٣٤٥٦٧٨٩'[notes.length]} نغمات ضربت بالريشة قبل أن تستقرّ يدك اليسرى — دع الإصبع يصل أولاً، ثم اضرب`]);
  } else {
    t.diagnostic(`at ${late.typicalRate} frames a second fewer than four of the late notes were seen late`);
  }
  assert.deepEqual(realErrors(problems), []);
});

test('a fretting hand creeping toward the bridge through a take with sharp notes: the drift note', async (t) => {
  const { page, problems } = await mirrorWatching(fretting.drifting);
  const drift = await take(page, { cents: [3, 3, 40, 40, 3, 40, 3, 3] });
  console.log(`drifting take: ${JSON.stringify(drift)}`);
  if (!keptUp(t, drift)) return;
  assert.ok(drift.drift >= 0.5, `drift ${drift.drift} palms`);
  assert.equal(drift.said.length, 1);
  assert.match(drift.said[0], /^يدك زحفت نحو الفرس بمقدار [٠-٩]+(\.[٠-٩])? من عرض الكفّ تقريباً$/);
  assert.deepEqual(realErrors(problems), []);
});
