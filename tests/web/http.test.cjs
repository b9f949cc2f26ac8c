// The engine's HTTP in a browser (fetch instead of libcurl), driven by the
// probe page against a loopback server: answers and statuses come back whole,
// the desktop's limits hold (answer size, timeout, http/https only), POST
// bodies and headers go out, and callbacks arrive at the start of a frame.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { startServer, launchBrowser, watch } = require('./page.cjs');

let pages;
let api;
let browser;
const seen = [];  // what the loopback API was sent

test.before(async () => {
  pages = await startServer();
  api = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, body, probe: req.headers['x-probe'] });
      const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': 'X-Probe, Content-Type',
                     'Cross-Origin-Resource-Policy': 'cross-origin' };
      if (req.method === 'OPTIONS') return res.writeHead(204, cors).end();
      if (req.url === '/hello') return res.writeHead(200, cors).end('hello, tower');
      if (req.url === '/echo') return res.writeHead(201, cors).end(req.method + ':' + body);
      if (req.url === '/missing') return res.writeHead(404, cors).end('no such thing');
      if (req.url === '/big') return res.writeHead(200, cors).end('x'.repeat(5000));
      if (req.url === '/slow') return setTimeout(() => res.writeHead(200, cors).end('late'), 3000);
      return res.writeHead(500, cors).end();
    });
  });
  await new Promise((resolve) => api.listen(0, '127.0.0.1', resolve));
  browser = await launchBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
  if (pages) pages.stop();
  if (api) api.close();
});

test('requests through the browser keep the answers and the limits of the desktop', async () => {
  const base = `http://127.0.0.1:${api.address().port}`;
  // request -> what the game's callback gets (body checked when given, error matched when given)
  const cases = [
    { req: { url: base + '/hello' }, status: 200, body: 'hello, tower' },
    { req: { method: 'POST', url: base + '/echo', body: '{"k":1}', header: 'yes' }, status: 201, body: 'POST:{"k":1}' },
    { req: { url: base + '/missing' }, status: 404, body: 'no such thing' },  // an answer, though not a success
    { req: { url: base + '/big', maxBytes: 1000 }, status: 0, error: /larger than 1000 bytes/ },
    { req: { url: base + '/slow', timeout: 0.5 }, status: 0, error: /timed out/ },
    { req: { url: 'ftp://127.0.0.1/file' }, status: 0, error: /only http and https/ },
    { req: { method: 'PUT', url: base + '/hello' }, status: 0, error: /unsupported method PUT/ },
    { req: { url: 'http://127.0.0.1:9/' }, status: 0, error: /./ },  // nothing listens: an error, not a hang
  ];
  const page = await browser.newPage();
  const w = watch(page);
  await page.goto(`${pages.origin}/tb_web_http_probe.html#` + encodeURIComponent(JSON.stringify(cases.map((c) => c.req))));
  const answers = [];
  for (let i = 0; i < cases.length; i++) {
    const line = await w.waitFor((l) => l.startsWith(`ANSWER ${i} `), { lines: true, ms: 20000 });
    answers[i] = JSON.parse(line.slice(`ANSWER ${i} `.length));
  }
  cases.forEach((c, i) => {
    const a = answers[i];
    const what = JSON.stringify(c.req);
    assert.equal(a.status, c.status, what);
    if (c.body !== undefined) assert.equal(a.body, c.body, what);
    if (c.error) assert.match(a.error, c.error, what);
    else assert.equal(a.error, '', what);
  });
  const posted = seen.find((s) => s.method === 'POST');
  assert.equal(posted.probe, 'yes', 'request headers are sent');
  assert.ok(w.lines.includes('ONLINE 1'), 'a page with a network is online');
  // A page cannot block on the network: the blocking form says so instead of freezing.
  const sync = JSON.parse(w.lines.find((l) => l.startsWith('SYNC ')).slice(5));
  assert.equal(sync.status, 0);
  assert.match(sync.error, /not available in the browser/);
  assert.deepEqual(w.errors, []);
  await page.close();
});
