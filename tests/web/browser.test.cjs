// The browser build in headless Chromium: the page fills the viewport in
// portrait at the pixel ratio, a finger is one press, the first tap (Home's
// start button) starts the sound, autoplay wins level 1, a reload goes on from
// the saved level, and a second tab waits for the first one instead of
// overwriting what it saved. Screenshots land in build/web/screenshots.
// Run with ./test --web (which builds the page first).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT, BUILD, startServer, launchBrowser, watch } = require('./page.cjs');

const SHOTS = path.join(BUILD, 'screenshots');
const outcomeOf = (level) => (e) => e.event === 'outcome' && e.mode === 'main' && (level === undefined || e.level === level);
const firstFrame = (line) => line.startsWith('Tower Breaker: first frame');

let server;
let browser;
test.before(async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  server = await startServer();
  browser = await launchBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

test('the canvas fills the page in portrait at the device pixel ratio; one finger is one press', async () => {
  // viewport (CSS px), pixel ratio -> canvas CSS size and pixel size
  const cases = [
    { viewport: { width: 360, height: 640 }, ratio: 2, css: [360, 640], touch: true },  // a phone: the whole page
    { viewport: { width: 1280, height: 720 }, ratio: 1, css: [405, 720] },  // a desktop tab: a 9:16 column
  ];
  for (const c of cases) {
    const context = await browser.newContext({ viewport: c.viewport, deviceScaleFactor: c.ratio, hasTouch: !!c.touch,
                                               isMobile: !!c.touch });
    const page = await context.newPage();
    const w = watch(page);
    await page.goto(server.origin + '/?trace=1');
    await w.waitFor(firstFrame, { lines: true });
    const box = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const r = canvas.getBoundingClientRect();
      return { css: [Math.round(r.width), Math.round(r.height)], pixels: [canvas.width, canvas.height],
               left: Math.round(r.left) };
    });
    assert.deepEqual(box.css, c.css, JSON.stringify(c.viewport));
    assert.deepEqual(box.pixels, [c.css[0] * c.ratio, c.css[1] * c.ratio], 'drawn at the pixel ratio');
    assert.equal(box.left, Math.round((c.viewport.width - c.css[0]) / 2), 'centred');
    if (c.touch) {
      await w.waitFor((e) => e.event === 'scene' && e.name === 'Home');
      // A finger at CSS (90, 100): one press, in pixels from the bottom-left.
      const before = w.events.length;
      await page.touchscreen.tap(90, 100);
      await w.waitFor((e) => e.event === 'press', { from: before });
      await page.waitForTimeout(300);
      const presses = w.events.slice(before).filter((e) => e.event === 'press');
      assert.equal(presses.length, 1, 'a touch is not also counted as a click');
      assert.deepEqual([presses[0].x, presses[0].y], [90 * c.ratio, (c.css[1] - 100) * c.ratio]);
    }
    assert.deepEqual(w.errors, []);
    await context.close();
  }
});

// Where a bottom-anchored button of a layout is on a 9:16 page W x H CSS px: layouts are on a
// 1080 x 1920 canvas; `names` are the bottom-anchored nodes down to the button, under `within` (a
// full-screen node), each `pos` the offset of its lower edge (and centre) from its parent's bottom centre.
function bottomButton(layout, within, names, width, height) {
  const find = (n, name) => (n.name === name ? n : (n.children || []).map((c) => find(c, name)).find(Boolean));
  const root = JSON.parse(fs.readFileSync(path.join(ROOT, 'assets', 'ui', layout), 'utf8'));
  let node = within ? find(root, within) : root;
  assert.ok(node, `${layout} has ${within}`);
  let x = 0;
  let y = 0;
  for (const name of names) {
    node = find(node, name);
    assert.ok(node && node.anchor === 'bottom', `${layout} has a bottom-anchored ${name}`);
    x += node.pos[0];
    y += node.pos[1];
  }
  const scale = height / 1920;
  return { x: width / 2 + x * scale, y: height - (y + node.size[1] / 2) * scale };
}

// Opens Home on `page` and taps its start button (and, on a level that opens with the tap tutorial,
// its close button, as a player does); resolves with the level the battle starts.
async function startFromHome(page, w) {
  const scenes = w.events.map((e, i) => (e.event === 'scene' ? i : -1)).filter((i) => i >= 0);
  const from = scenes.length ? scenes[scenes.length - 1] : 0;  // Home may be up already
  await w.waitFor((e) => e.event === 'scene' && e.name === 'Home', { from });
  const home = w.lastIndex;
  await page.waitForTimeout(500);  // the screen's entrance
  const viewport = page.viewportSize();
  const at = bottomButton('home.json', null, ['ButtonStart'], viewport.width, viewport.height);
  await page.mouse.click(at.x, at.y);
  const opening = await w.waitFor((e) => e.event === 'opening', { from: home });
  if (opening.element === 'touch_tutorial') {
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(SHOTS, 'tutorial.png') });
    const close = bottomButton('game.json', 'TouchTutorial', ['Card', 'ButtonCloseTouchTutor'], viewport.width,
                               viewport.height);
    await page.mouse.click(close.x, close.y);
  }
  const start = await w.waitFor((e) => e.event === 'analytics' && e.name === 'level_start', { from: home });
  return Number(start.params.level);
}

test('a tap starts the sound; autoplay wins level 1; a reload and a second tab keep the progress', async () => {
  const context = await browser.newContext({ viewport: { width: 405, height: 720 } });
  const first = await context.newPage();
  const a = watch(first);
  await first.goto(server.origin + '/?autoplay=1&seed=1&trace=1');
  await a.waitFor(firstFrame, { lines: true });
  await first.waitForTimeout(400);  // the loading screen fades in
  await first.screenshot({ path: path.join(SHOTS, 'loading.png') });
  await a.waitFor((e) => e.event === 'scene' && e.name === 'Home');
  await first.waitForFunction(() => Module.SDL2 && Module.SDL2.audioContext);
  // Headless Chromium lets pages play sound untouched; a phone's browser holds it back until the
  // first tap. Hold it back here too, so the tap is what has to start it.
  await first.evaluate(() => Module.SDL2.audioContext.suspend());
  await first.waitForTimeout(600);
  await first.screenshot({ path: path.join(SHOTS, 'home.png') });
  assert.equal(await startFromHome(first, a), 1, 'a new player starts at level 1');
  await first.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 10000 });
  assert.ok(a.events.some((e) => e.event === 'press'), 'the tap reached the game');
  await first.waitForTimeout(2500);
  await first.screenshot({ path: path.join(SHOTS, 'battle.png') });
  const won = await a.waitFor(outcomeOf(1));
  assert.equal(won.result, 'win');

  // Reloaded, the page goes on from the level the win unlocked: the game saved as the page was left.
  await first.goto(server.origin + '/?autoplay=1&seed=1&trace=1');
  assert.equal(await startFromHome(first, a), 2, 'the saved level after a reload');
  const second = await a.waitFor(outcomeOf(2), { from: a.events.length - 1 });
  assert.equal(second.result, 'win');

  // A second tab of the game waits while the first is open, then starts from what the first saved.
  const other = await context.newPage();
  const b = watch(other);
  await other.goto(server.origin + '/?autoplay=1&seed=1&trace=1');
  await b.waitFor((l) => l.includes('open in another tab'), { lines: true });
  await other.waitForTimeout(1000);
  assert.ok(!b.lines.some(firstFrame), 'the second tab has not started');
  await first.close();
  assert.equal(await startFromHome(other, b), 3, 'the second tab starts at the level the first one saved');
  assert.deepEqual([...a.errors, ...b.errors], []);
  await context.close();
});
