// Runs UI pages in a real browser for tests: the Vite dev server with the project's config on a
// free port, Debian's Chromium driven by playwright-core, and a page that records its errors and
// any request leaving the dev server. Reusable by every screen's browser test:
//
//   const ui = await startUi();
//   const { page, problems } = await ui.open('/testpages/staff.html');
//   ...
//   await ui.close();
//
// Exports: repoRoot, chromiumPath, chromiumArgs, freePort, startDevServer, launchBrowser,
// watchPage, startUi, openShell.

import { mkdtemp, rm } from 'node:fs/promises';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

export const repoRoot = fileURLToPath(new URL('../..', import.meta.url));
export const chromiumPath = '/usr/bin/chromium';
export const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createNetServer();
    probe.unref();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/**
 * The dev server on a free port, with its own dependency cache so parallel runs do not collide;
 * under run.mjs, the server it started for every file (LUDARA_UI_URL), which closing leaves running.
 */
export async function startDevServer() {
  if (process.env.LUDARA_UI_URL) return { baseUrl: process.env.LUDARA_UI_URL, async close() {} };
  const port = await freePort();
  const cacheDir = await mkdtemp(join(tmpdir(), 'ludara-vite-'));
  const server = await createServer({
    configFile: join(repoRoot, 'ui/vite.config.ts'),
    cacheDir,
    logLevel: 'warn',
    clearScreen: false,
    server: { host: '127.0.0.1', port, strictPort: true, hmr: false, watch: null },
  });
  await server.listen();
  return {
    server,
    baseUrl: `http://127.0.0.1:${port}`,
    async close() {
      await server.close();
      await rm(cacheDir, { recursive: true, force: true });
    },
  };
}

/** Chromium with a fresh profile in a temporary folder, removed on close. */
export async function launchBrowser({ viewport = { width: 1100, height: 900 } } = {}) {
  const userDataDir = await mkdtemp(join(tmpdir(), 'ludara-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath,
    headless: true,
    args: chromiumArgs,
    viewport,
  });
  return {
    context,
    async close() {
      await context.close();
      await rm(userDataDir, { recursive: true, force: true });
    },
  };
}

/**
 * Records what a page did wrong: uncaught errors, console errors, content-security-policy
 * violations, and requests to anything but the dev server or data:/blob: URLs.
 */
export function watchPage(page, baseUrl) {
  const problems = { errors: [], consoleErrors: [], cspViolations: [], externalRequests: [] };
  page.on('pageerror', (error) => problems.errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.consoleErrors.push(message.text());
  });
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(baseUrl) && !url.startsWith('data:') && !url.startsWith('blob:')) {
      problems.externalRequests.push(url);
    }
  });
  page.exposeBinding('__reportCspViolation', (_source, text) => problems.cspViolations.push(text));
  page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__reportCspViolation(`${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  return problems;
}

/** Dev server plus browser; open() gives a watched page at a path of the dev server. */
export async function startUi(options = {}) {
  const dev = await startDevServer();
  let browser;
  try {
    browser = await launchBrowser(options);
  } catch (error) {
    await dev.close();
    throw error;
  }
  return {
    baseUrl: dev.baseUrl,
    context: browser.context,
    async open(path, { readySelector, store } = {}) {
      const page = await browser.context.newPage();
      const problems = watchPage(page, dev.baseUrl);
      if (store) await seedStore(page, store);
      await page.goto(dev.baseUrl + path);
      if (readySelector) await page.waitForSelector(readySelector, { timeout: 60_000 });
      return { page, problems };
    },
    async close() {
      await browser.close();
      await dev.close();
    },
  };
}

/**
 * Puts the given progress store in place of whatever the browser holds before the page's first
 * load, so that the UI loads once rather than once to reach the storage and again to read it.
 * Only the tab's first load is seeded: a reload later in a test sees what the page kept.
 */
export async function seedStore(page, store) {
  await page.addInitScript((stored) => {
    if (sessionStorage.getItem('ludara-test-seeded')) return;
    sessionStorage.setItem('ludara-test-seeded', '1');
    localStorage.clear();
    localStorage.setItem('ludara/v1', JSON.stringify(stored));
  }, store);
}

/** The whole shell on a fresh page with a store holding only the given settings and records. */
export async function openShell(ui, settings = {}, records = {}) {
  const opened = await ui.open('/index.html', { store: { settings, ...records } });
  await opened.page.waitForSelector('.sidebar');
  return opened;
}
