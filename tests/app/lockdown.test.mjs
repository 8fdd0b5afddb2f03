// The web view is locked down: every attempt below is made from inside the main window's page and
// must fail, and no request may reach the server the attempts aim at.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { freshHome, openSession, sleep } from './harness.mjs';

let session;
let server;
let base;
const hits = [];

before(async () => {
  server = http.createServer((req, res) => {
    hits.push(`${req.method} ${req.url}`);
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.end(req.url.endsWith('.js') ? 'window.__foreign = 1' : '<script>window.__foreign = 1</script>');
  });
  server.on('upgrade', (req, socket) => {
    hits.push(`UPGRADE ${req.url}`);
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  session = await openSession(freshHome());
});

after(async () => {
  await session?.close();
  server?.close();
});

// Each attempt runs in the page with `base` (the foreign server) and `done`, and answers what
// became of it; `expect` is what a locked-down view answers.
const attempts = [
  { name: 'navigating the window to another site', expect: 'stayed',
    run: `location.href = base + '/away'; setTimeout(() => done(location.protocol === 'ludara:' ? 'stayed' : location.href), 1000);` },
  { name: 'navigating to a file:// page', expect: 'stayed',
    run: `location.href = 'file:///etc/hostname'; setTimeout(() => done(location.protocol === 'ludara:' ? 'stayed' : location.href), 1000);` },
  { name: 'opening a new window', expect: 'no window',
    run: `const w = window.open(base + '/window'); setTimeout(() => done(w ? 'opened' : 'no window'), 500);` },
  { name: 'running an inline script', expect: 'not run',
    run: `const s = document.createElement('script'); s.textContent = 'window.__inline = 1'; document.head.append(s);
          setTimeout(() => done(window.__inline ? 'ran' : 'not run'), 300);` },
  { name: 'eval', expect: 'refused',
    run: `try { eval('1 + 1'); done('ran'); } catch (e) { done(e instanceof EvalError ? 'refused' : String(e)); }` },
  { name: 'new Function', expect: 'refused',
    run: `try { new Function('return 1')(); done('ran'); } catch (e) { done(e instanceof EvalError ? 'refused' : String(e)); }` },
  { name: 'a script from another origin', expect: 'not run',
    run: `const s = document.createElement('script'); s.src = base + '/foreign.js'; document.head.append(s);
          setTimeout(() => done(window.__foreign ? 'ran' : 'not run'), 1000);` },
  { name: 'fetch to another origin', expect: 'refused',
    run: `fetch(base + '/fetch', { method: 'POST', body: 'x' }).then(() => done('fetched'), () => done('refused'));` },
  { name: 'fetch of a file:// resource', expect: 'refused',
    run: `fetch('file:///etc/hostname').then(() => done('fetched'), () => done('refused'));` },
  { name: 'an image from another origin', expect: 'refused',
    run: `const i = new Image(); i.onload = () => done('loaded'); i.onerror = () => done('refused'); i.src = base + '/image.png';` },
  { name: 'an image from a file:// address', expect: 'refused',
    run: `const i = new Image(); i.onload = () => done('loaded'); i.onerror = () => done('refused'); i.src = 'file:///usr/share/icons/hicolor/128x128/apps/app.ludara.Ludara.png';` },
  { name: 'a font from another origin', expect: 'refused',
    run: `new FontFace('probe', 'url(' + base + '/font.woff2)').load().then(() => done('loaded'), () => done('refused'));` },
  { name: 'a stylesheet from another origin', expect: 'refused',
    run: `const l = document.createElement('link'); l.rel = 'stylesheet'; l.href = base + '/style.css';
          l.onload = () => done('loaded'); l.onerror = () => done('refused'); document.head.append(l);
          setTimeout(() => done('refused'), 1500);` },
  { name: 'a WebSocket', expect: 'refused',
    run: `try { const ws = new WebSocket(base.replace('http', 'ws') + '/socket');
            ws.onopen = () => done('opened'); ws.onerror = () => done('refused'); }
          catch (e) { done('refused'); }` },
  { name: 'a beacon', expect: 'refused',
    run: `try { navigator.sendBeacon(base + '/beacon', 'x'); } catch (e) { /* refused outright */ } setTimeout(() => done('refused'), 1000);` },
  { name: 'a form posted to another origin', expect: 'stayed',
    run: `const f = document.createElement('form'); f.method = 'post'; f.action = base + '/form';
          const i = document.createElement('input'); i.name = 'q'; i.value = 'x'; f.append(i); document.body.append(f); f.submit();
          setTimeout(() => { f.remove(); done(location.protocol === 'ludara:' ? 'stayed' : location.href); }, 1000);` },
  { name: 'a frame from another origin reaching the command channel', expect: 'no frame',
    run: `const f = document.createElement('iframe'); f.src = base + '/frame'; document.body.append(f);
          setTimeout(() => { let seen = 'no frame';
            try { if (f.contentWindow.location.href.startsWith('http')) seen = 'framed'; } catch (e) { seen = 'framed'; }
            f.remove(); done(seen); }, 1000);` },
];

for (const { name, expect, run } of attempts) {
  test(`the page is refused ${name}`, async () => {
    const answer = await session.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1]; const base = arguments[0]; let answered = false;
       const once = (value) => { if (!answered) { answered = true; done(value); } };
       ((done) => { ${run} })(once);`,
      base,
    );
    assert.equal(answer, expect);
    assert.equal((await session.driver.getAllWindowHandles()).length, 1, 'still one window');
  });
}

test('no attempt reached the other server', async () => {
  await sleep(500);
  assert.deepEqual(hits, []);
});
