// The page in three browser engines, driven the same way: Debian's Chromium through Playwright,
// Debian's Firefox ESR through Puppeteer over WebDriver BiDi, and Debian's WebKitGTK through
// Selenium and WebKitWebDriver with its MiniBrowser under Xvfb. Each opens the page as a fresh
// visitor (its own profile, so its own service worker) at a device pixel ratio of 1 or 2, and
// gives the same few calls: goto, run (a function run in the page, its result awaited), click
// (a real pointer click: a user gesture that lets sound start), screenshot (PNG, device pixels)
// and close. closePages closes the visits a failed check left open (WebKitWebDriver holds one
// session at a time).
//
// The site is served by a server of this file's own, which puts a small script of the tests
// into every index.html it sends (`harness` below: it collects the page's errors, since WebKit's
// automation forwards no console message), and under /fault/NAME/ serves the same site with a
// fault of web/test/faults.js made on purpose before the page's own scripts run.
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream',
  '.json': 'application/json',
};
const FAULTS = readFileSync(fileURLToPath(new URL('faults.js', import.meta.url)), 'utf8');

// Runs in the page before its scripts: its errors (uncaught ones, rejections that are not the
// program's exit, console.error) in window.pageErrors.
function harness() {
  window.pageErrors = [];
  const exit = (error) => error && typeof error === 'object' && error.name === 'ExitStatus';
  window.addEventListener('error', (event) => {
    if (!exit(event.error)) window.pageErrors.push(String(event.message));
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (!exit(event.reason)) window.pageErrors.push(String(event.reason));
  });
  const error = console.error.bind(console);
  console.error = (...args) => {
    window.pageErrors.push(args.map(String).join(' '));
    error(...args);
  };
}

// Serves `site` on 127.0.0.1 and a free port: { url, stop }. /fault/NAME/FILE is the site's FILE
// with fault NAME made in index.html.
export function serveSite(site) {
  const server = createServer((request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let fault = null;
    const faulty = /^\/fault\/([a-z-]+)(\/.*)$/.exec(path);
    if (faulty) [, fault, path] = faulty;
    if (path.endsWith('/')) path += 'index.html';
    const file = join(site, normalize(path));
    let body;
    try {
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    if (path.endsWith('/index.html')) {
      const scripts = `<script>(${harness})();</script>` +
        (fault ? `<script>${FAULTS}\nmakeFault(${JSON.stringify(fault)});</script>` : '');
      body = Buffer.from(body.toString('utf8').replace('<head>', `<head>${scripts}`));
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-cache' });
    response.end(body);
  });
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      stop: () => new Promise((done) => {
        server.close(done);
        for (const socket of sockets) socket.destroy();
      }),
    }));
  });
}

const VIEWPORT = { width: 1000, height: 1000 };

// Chromium: Playwright's own profile, a context a visit.
async function chromiumEngine() {
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required'],
  });
  return {
    name: 'chromium',
    version: browser.version(),
    async open(ratio) {
      const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: ratio });
      const page = await context.newPage();
      return {
        goto: (url) => page.goto(url),
        run: (fn, arg) => page.evaluate(`(${fn})(${JSON.stringify(arg ?? null)})`),
        click: (selector) => page.click(selector),
        screenshot: () => page.screenshot({ scale: 'device' }),
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// Firefox ESR: a browser a profile (its service worker and cache its own), with a stand-in
// sound output (`output`: the one a machine without a sound device lacks) or none.
async function firefoxEngine(output) {
  const puppeteer = (await import('puppeteer-core')).default;
  const launchOne = () => puppeteer.launch({
    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    defaultViewport: null,
    extraPrefsFirefox: {
      'media.autoplay.default': 0,
      'media.autoplay.block-webaudio': false,
      'media.cubeb.force_mock_context': output,
      'dom.serviceWorkers.testing.enabled': true,
    },
  });
  const probe = await launchOne();
  const version = (await probe.version()).replace(/^firefox\//, 'Firefox ');
  await probe.close();
  return {
    name: output ? 'firefox' : 'firefox-no-output',
    version,
    async open(ratio) {
      const browser = await launchOne();
      const page = (await browser.pages())[0];
      await page.setViewport({ ...VIEWPORT, deviceScaleFactor: ratio });
      return {
        goto: (url) => page.goto(url),
        run: (fn, arg) => page.evaluate(`(${fn})(${JSON.stringify(arg ?? null)})`),
        click: (selector) => page.click(selector),
        screenshot: async () => Buffer.from(await page.screenshot({ type: 'png' })),
        close: () => browser.close(),
      };
    },
    close: async () => {},
  };
}

// Waits until `port` on 127.0.0.1 takes connections.
async function listening(port) {
  const { connect } = await import('node:net');
  for (let tries = 0; tries < 200; ++tries) {
    const ok = await new Promise((resolve) => {
      const socket = connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`nothing listens on port ${port}`);
}

// A free TCP port on 127.0.0.1.
async function freePort() {
  const { createServer: create } = await import('node:net');
  return new Promise((resolve) => {
    const server = create().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebKitGTK: MiniBrowser under an X server of its own (Xvfb), a session (a fresh MiniBrowser
// and profile) a visit. The device pixel ratio is GDK_SCALE, set for the driver that starts
// MiniBrowser: one driver for each ratio.
async function webkitEngine() {
  const { Builder, By } = await import('selenium-webdriver');
  const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
  const children = [];
  // Xvfb picks a free display and writes its number to the descriptor it is given.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2400x2400x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  children.push(xvfb);
  const display = await new Promise((resolve, reject) => {
    let out = '';
    xvfb.stdio[3].on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(`:${out.trim()}`);
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with status ${code}`)));
  });
  const drivers = new Map();
  async function driverFor(ratio) {
    if (!drivers.has(ratio)) {
      const port = await freePort();
      const child = spawn('WebKitWebDriver', [`--port=${port}`], {
        stdio: 'ignore',
        env: { ...process.env, DISPLAY: display, GDK_SCALE: String(ratio),
               WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
      });
      children.push(child);
      await listening(port);
      drivers.set(ratio, `http://127.0.0.1:${port}`);
    }
    return drivers.get(ratio);
  }
  // MiniBrowser tells its version only with a display: Debian's package tells the engine's.
  const version = `WebKitGTK ${spawnSync('dpkg-query', ['-W', '-f=${Version}', 'libwebkit2gtk-4.1-0'],
                                         { encoding: 'utf8' }).stdout || '(version unknown)'}`;
  return {
    name: 'webkit',
    version,
    async open(ratio) {
      const driver = await new Builder()
        .usingServer(await driverFor(ratio))
        .withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': {
            binary: MINIBROWSER,
            args: ['--automation', '--autoplay-policy=allow',
                   `--geometry=${VIEWPORT.width}x${VIEWPORT.height}`],
          },
        })
        .build();
      await driver.manage().window().setRect({ ...VIEWPORT, x: 0, y: 0 }).catch(() => {});
      return {
        goto: (url) => driver.get(url),
        run: (fn, arg) => driver.executeScript(`return (${fn})(arguments[0]);`, arg ?? null),
        click: async (selector) => driver.findElement(By.css(selector)).click(),
        screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
        close: () => driver.quit(),
      };
    },
    close: async () => {
      for (const child of children.reverse()) child.kill();
    },
  };
}

const MAKERS = {
  chromium: () => chromiumEngine(),
  firefox: () => firefoxEngine(true),
  'firefox-no-output': () => firefoxEngine(false),
  webkit: () => webkitEngine(),
};

// The engine named `name`: chromium, firefox (a stand-in sound output), firefox-no-output (no
// sound output at all, as on a machine without a sound device) or webkit.
export async function engine(name) {
  if (!(name in MAKERS)) throw new Error(`no engine ${name}: ${Object.keys(MAKERS).join(', ')}`);
  const made = await MAKERS[name]();
  const open = new Set();
  return {
    ...made,
    async open(ratio) {
      const page = await made.open(ratio);
      open.add(page);
      return { ...page, close: async () => { open.delete(page); await page.close(); } };
    },
    async closePages() {
      for (const page of open) await page.close().catch(() => {});
      open.clear();
    },
  };
}
