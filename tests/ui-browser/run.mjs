// Runs the browser tests (every tests/ui-browser/*.test.mjs, or the files given) on one dev server
// that all the files share: a server of their own each made every file bundle the dependencies and
// transform the whole UI again. The files run two at a time, each with its own browser.
// usage: node tests/ui-browser/run.mjs [test files...]
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, repoRoot, startDevServer } from './harness.mjs';

const folder = join(repoRoot, 'tests/ui-browser');
const files = process.argv.length > 2
  ? process.argv.slice(2)
  : readdirSync(folder).filter((name) => name.endsWith('.test.mjs')).sort().map((name) => join(folder, name));

/**
 * The first pages the server sends make it bundle the dependencies and transform the UI: done here
 * once, with time to spare, rather than inside the time limits of the first tests to ask.
 */
async function warmUp(baseUrl) {
  const pages = ['index.html', ...readdirSync(join(repoRoot, 'ui/testpages'))
    .filter((name) => name.endsWith('.html')).map((name) => `testpages/${name}`)];
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    for (const path of pages) await page.goto(`${baseUrl}/${path}`, { waitUntil: 'networkidle', timeout: 300_000 });
  } finally {
    await browser.close();
  }
}

const dev = await startDevServer();
let status;
try {
  await warmUp(dev.baseUrl);
  const runner = spawn(process.execPath, ['--test', '--test-concurrency=2', ...files], {
    stdio: 'inherit',
    env: { ...process.env, LUDARA_UI_URL: dev.baseUrl },
  });
  const stop = (signal) => runner.kill(signal);
  process.on('SIGINT', stop).on('SIGTERM', stop);
  status = await new Promise((resolve) => runner.on('exit', (code) => resolve(code ?? 1)));
} finally {
  await dev.close();
}
process.exit(status);
