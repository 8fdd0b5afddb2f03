// The command boundary seen from a hostile page: whatever is posted to the Core's channel gets an
// answer, and nothing posted can hold the main window.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { freshHome, invoke, isMainWindow, openSession, visibleWindows } from './harness.mjs';

let session;

before(async () => {
  session = await openSession(freshHome());
});

after(async () => {
  await session?.close();
});

/** Pings the main window for `seconds` while `body` runs; answers the body's value and the pings. */
async function whilePinging(seconds, body) {
  const main = visibleWindows(session.appPid()).find(isMainWindow);
  assert.ok(main, 'the main window is on screen');
  const script = fileURLToPath(new URL('../support/window_ping.py', import.meta.url));
  const pings = new Promise((resolve, reject) => {
    execFile(script, [main.id, String(seconds), '20'], (err, stdout) => (err ? reject(err) : resolve(JSON.parse(stdout))));
  });
  const value = await body();
  return { value, pings: await pings };
}

/** Posts what `expression` builds straight to the channel; answers how, and after how long, it was answered. */
function postRaw(expression) {
  return session.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const message = ${expression};
    const started = performance.now();
    let answer;
    try {
      answer = window.webkit.messageHandlers.ludara.postMessage(message);
    } catch (err) {
      return done({ threw: String(err) });
    }
    const timer = setTimeout(() => done({ unanswered: true }), 5000);
    answer.then(
      (value) => { clearTimeout(timer); done({ value, millis: performance.now() - started }); },
      (err) => { clearTimeout(timer); done({ refused: String(err.message || err), millis: performance.now() - started }); });`);
}

const millionNotes = 'Array.from({ length: 1000000 }, (_, i) => ({ qIndex: 120, atMillis: i * 10, millis: 300 }))';

test('a melody of a million notes is refused within a second while the window keeps answering', async () => {
  const { value, pings } = await whilePinging(6, async () => ({
    // What the page's transport would have posted had it not refused it first: 47 MB of JSON.
    text: await postRaw(`JSON.stringify({ command: 'play_melody', args: { notes: ${millionNotes} } })`),
    // The same as objects, as a script posting past the transport would.
    objects: await postRaw(`({ command: 'play_melody', args: { notes: ${millionNotes} } })`),
  }));
  assert.match(value.text.refused ?? '', /^a command message is at most 4194304 bytes of JSON, got more than 4688\d{4}$/);
  assert.equal(value.objects.refused, 'a command message is the JSON text of {command, args}, got an object');
  for (const [name, answer] of Object.entries(value)) assert.ok(answer.millis < 1000, `${name}: answered after ${answer.millis} ms`);
  assert.equal(pings.unanswered, 0);
  assert.ok(pings.pings >= 100, `${pings.pings} pings`);
  assert.ok(pings.worstMs <= 100, `the window took ${pings.worstMs} ms to answer a ping`);
  // Just under the bound the Core reads it all (parsing 4 MB takes the main thread a few tens of
  // milliseconds), and refuses the list by its length.
  const largest = await postRaw(`JSON.stringify({ command: 'play_melody', args: { notes: ${millionNotes}.slice(0, 100000)
    .map(({ qIndex, atMillis, millis }) => [qIndex, atMillis, millis]) } })`);
  assert.equal(largest.refused, 'invalid argument `notes` for command `play_melody`: expected at most 4096 notes, got 100000');
  assert.ok(largest.millis < 1000, `answered after ${largest.millis} ms`);
  assert.equal((await invoke(session.driver, 'stop_melody', {})).ok, true, 'the channel still works');
});

test('every message posted gets an answer, even one that cannot leave the page', async () => {
  const refusal = (kind) => `a command message is the JSON text of {command, args}, got ${kind}`;
  const cases = [
    ['a function', '() => 1', refusal('a function')],
    ['a symbol', 'Symbol("q")', refusal('a value JSON cannot carry')],
    ['arguments holding a function', '({ command: "play_tone", args: { qIndex: 120, millis: 100, f: () => 1 } })', refusal('an object')],
    ['arguments holding a symbol', '({ command: "play_tone", args: { qIndex: Symbol("q"), millis: 100 } })', refusal('an object')],
    ['undefined', 'undefined', refusal('undefined')],
    ['a number', '42', refusal('a number')],
    ['text that is not JSON', '"play_tone"', 'a command message is {command, args} in JSON nested at most 256 levels deep'],
    ['an unknown command', 'JSON.stringify({ command: "format_disk", args: {} })', 'unknown command `format_disk`'],
  ];
  for (const [name, expression, expected] of cases) {
    const answer = await postRaw(expression);
    assert.equal(answer.refused, expected, `${name}: ${JSON.stringify(answer)}`);
  }
  const accepted = await postRaw('JSON.stringify({ command: "play_tone", args: { qIndex: 120, millis: 20 } })');
  assert.deepEqual([accepted.value, accepted.refused], [null, undefined]);
});
