// Shared by the browser test and the browser measurements: serves build/web on
// a free loopback port, starts Debian's headless Chromium through playwright-core,
// and reads the game's console (trace events are JSON lines).
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const path = require('node:path');
const os = require('node:os');

const ROOT = path.resolve(__dirname, '..', '..');
const CACHE = process.env.TB_WEB_CACHE || path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'),
                                                    'towerbreaker-web');
const BUILD = process.env.TB_WEB_BUILD || path.join(ROOT, 'build', 'web');

function playwright() {
  return require(path.join(CACHE, 'node', 'node_modules', 'playwright-core'));
}

// Resolves to { origin, stop() } once the server prints its address.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(ROOT, 'scripts', 'web-serve.py'), BUILD, '--port', '0'],
                         { env: { ...process.env, TB_WEB_QUIET: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /serving .* on (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve({ origin: m[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('web server exited with ' + code)));
  });
}

async function launchBrowser() {
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  // No GPU here: WebGL runs on Chromium's software rasteriser.
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader'];
  // Chromium's sandbox refuses to start as root; an ordinary user keeps it.
  const root = process.getuid && process.getuid() === 0;
  return playwright().chromium.launch({ executablePath, args, headless: true, chromiumSandbox: !root });
}

// Collects a page's console: every line, and the trace events parsed.
function watch(page) {
  const w = { lines: [], events: [], errors: [], waiters: [] };
  page.on('console', (msg) => {
    const text = msg.text();
    w.lines.push(text);
    if (text.startsWith('{"frame"')) {
      try {
        const event = JSON.parse(text);
        event._line = w.lines.length - 1;  // where it stands among the lines
        w.events.push(event);
      } catch (e) { /* a line cut by the console: not an event */ }
    }
    for (const waiter of [...w.waiters]) waiter();
  });
  page.on('pageerror', (e) => { w.errors.push(e.message); });
  // Resolves with the first event (or line) from index `from` on that matches (its index is left in
  // w.lastIndex); rejects after `ms`.
  w.waitFor = (match, { ms = 60000, from = 0, lines = false } = {}) => new Promise((resolve, reject) => {
    const list = lines ? w.lines : w.events;
    let i = from;
    const check = () => {
      for (; i < list.length; i++) {
        if (match(list[i])) {
          w.waiters = w.waiters.filter((x) => x !== check);
          clearTimeout(timer);
          w.lastIndex = i;
          resolve(list[i]);
          return;
        }
      }
    };
    const timer = setTimeout(() => {
      w.waiters = w.waiters.filter((x) => x !== check);
      reject(new Error('timed out waiting; last console lines:\n' + w.lines.slice(-15).join('\n')));
    }, ms);
    w.waiters.push(check);
    check();
  });
  return w;
}

module.exports = { ROOT, BUILD, CACHE, startServer, launchBrowser, watch };
