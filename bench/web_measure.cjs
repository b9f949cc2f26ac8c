// Measures the browser build in headless Chromium (software WebGL): the bytes
// downloaded (wasm + data, as sent compressed), the time from the start of the
// page load to the first frame, frames per second on a level, and memory.
//
//   ./web --build-only && node bench/web_measure.cjs [--level 46] [--seconds 10] [--screenshot FILE]
'use strict';
const fs = require('node:fs');
const { startServer, launchBrowser, watch } = require('../tests/web/page.cjs');

function option(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

(async () => {
  const level = option('level', 46);
  const seconds = option('seconds', 10);
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 405, height: 720 } });
    const page = await context.newPage();
    const w = watch(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    const urls = new Map();
    const bytes = {};
    cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
    cdp.on('Network.loadingFinished', (e) => {
      const name = (urls.get(e.requestId) || '').split('?')[0].split('/').pop() || 'towerbreaker.html';
      bytes[name] = (bytes[name] || 0) + e.encodedDataLength;
    });

    await page.goto(`${server.origin}/?level=${level}&autoplay=1&seed=1&trace=1`);
    const first = await w.waitFor((l) => l.startsWith('Tower Breaker: first frame'), { lines: true });
    const firstFrameMs = Number(/first frame (\d+)/.exec(first)[1]);
    await w.waitFor((e) => e.event === 'analytics' && e.name === 'level_start');
    await page.waitForTimeout(1000);

    await cdp.send('Performance.enable');
    const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
    const scriptBefore = await metric('ScriptDuration');
    const frames = await page.evaluate((ms) => new Promise((resolve) => {
      let count = 0;
      let worst = 0;
      let last = performance.now();
      const start = last;
      const tick = (now) => {
        count++;
        worst = Math.max(worst, now - last);
        last = now;
        if (now - start < ms) requestAnimationFrame(tick);
        else resolve({ fps: (count - 1) * 1000 / (now - start), worstMs: worst });
      };
      requestAnimationFrame(tick);
    }), seconds * 1000);

    const shotAt = process.argv.indexOf('--screenshot');
    if (shotAt > 0) await page.screenshot({ path: process.argv[shotAt + 1] });
    // Seconds of the page's main thread spent in script (the game's frame work included) per frame.
    const scriptPerFrameMs = ((await metric('ScriptDuration')) - scriptBefore) * 1000 / (frames.fps * seconds);
    const memory = await page.evaluate(async () => {
      const out = { wasmHeap: wasmMemory.buffer.byteLength, jsHeapUsed: performance.memory.usedJSHeapSize };
      return out;
    });

    // The whole browser as the system counts it: proportional set size of every process of this
    // Chromium (found by the profile folder the driver made for it), so shared pages count once.
    let browserPss = 0;
    for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
      try {
        const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
        if (!cmd.includes('playwright_chromiumdev_profile')) continue;
        const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
        if (m) browserPss += Number(m[1]) * 1024;
      } catch (e) { /* the process ended meanwhile */ }
    }
    const mb = (n) => (n / 1048576).toFixed(2) + ' MB';
    const wasmData = (bytes['towerbreaker.wasm'] || 0) + (bytes['towerbreaker.data'] || 0);
    const total = Object.values(bytes).reduce((a, b) => a + b, 0);
    console.log(`download: wasm ${mb(bytes['towerbreaker.wasm'] || 0)} + data ${mb(bytes['towerbreaker.data'] || 0)}` +
                ` = ${mb(wasmData)} as sent (brotli); whole page ${mb(total)}`);
    console.log(`first frame: ${firstFrameMs} ms after the page load started (loopback server, cache off)`);
    console.log(`level ${level}: ${frames.fps.toFixed(1)} frames/s over ${seconds} s, longest frame ` +
                `${frames.worstMs.toFixed(1)} ms; main-thread script ${scriptPerFrameMs.toFixed(1)} ms a frame`);
    console.log(`memory: wasm heap ${mb(memory.wasmHeap)}, JS heap used ${mb(memory.jsHeapUsed)}` +
                `, whole browser (all its processes, PSS) ${mb(browserPss)}`);
    if (w.errors.length) console.log('page errors:', w.errors);
  } finally {
    await browser.close();
    server.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
