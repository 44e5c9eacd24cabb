// The page's server: bad requests get an answer and never stop it, nothing outside its
// folder is served, and a bad command line is one line and an exit status.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.join(here, '..', 'serve.mjs');

let scratch;
let server;
let port;
const big = Buffer.alloc(3 << 20, 'vingurkas ');

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vingurkas-serve-'));
  const site = path.join(scratch, 'site');
  fs.mkdirSync(path.join(site, 'folder'), { recursive: true });
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html>page');
  fs.writeFileSync(path.join(site, 'big.wasm'), big);
  fs.writeFileSync(path.join(scratch, 'secret.txt'), 'secret');
  fs.symlinkSync(path.join(scratch, 'secret.txt'), path.join(site, 'out.txt'));
  fs.symlinkSync(scratch, path.join(site, 'up'));
  fs.symlinkSync('index.html', path.join(site, 'same.html'));
  execFileSync('mkfifo', [path.join(site, 'pipe')]);
  server = await serve(site, 0);
  port = server.address().port;
});

after(() => {
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// Sends raw bytes and reads the whole answer: the status and the body.
function exchange(bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    socket.setTimeout(5000, () => socket.destroy(new Error('no answer within 5 s')));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => {
      const text = Buffer.concat(chunks);
      const head = text.subarray(0, text.indexOf('\r\n\r\n')).toString('latin1');
      resolve({ status: Number(head.split(' ')[1]), head, body: text.subarray(text.indexOf('\r\n\r\n') + 4) });
    });
    socket.write(bytes);
  });
}

const get = (target, method = 'GET') => exchange(`${method} ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);

describe('the page server', () => {
  test('answers every request it cannot serve, and keeps serving', async () => {
    const cases = [
      ['/%00', 400],
      ['/index.html%00.png', 400],
      ['/%ff', 400],
      ['/%e4%bd', 400],
      ['/%zz', 400],
      ['*', 400],
      ['http://elsewhere/index.html', 400],
      ['/missing.js', 404],
      ['/folder', 404],
      ['/folder/', 404],
      ['/pipe', 404],
      ['/out.txt', 403],
      ['/up/secret.txt', 403],
      ['/../secret.txt', 404],
      ['/%2e%2e/secret.txt', 404],
      ['/..%2fsecret.txt', 404],
      ['/folder/..%2f..%2fsecret.txt', 404],
      [['/index.html', 'POST'], 405],
      ['GET /\0 HTTP/1.1\r\nHost: x\r\n\r\n', 400],
      ['GET / HTTP/1.1\r\nHost: x\r\nX-Bad: a\0b\r\n\r\n', 400],
      ['\xff\xfe garbage\r\n\r\n', 400],
      ['GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n', 400],
      [`/?keys=${'0.5%20Space%0A'.repeat(4000)}`, 431],
    ];
    for (const [request, expected] of cases) {
      const raw = typeof request === 'string' && request.includes('\r\n');
      const answer = raw ? await exchange(Buffer.from(request, 'latin1'))
        : Array.isArray(request) ? await get(...request) : await get(request);
      assert.equal(answer.status, expected, `${JSON.stringify(request).slice(0, 80)}: ${answer.head.split('\r\n')[0]}`);
      assert.ok(!answer.body.includes('secret'), `${JSON.stringify(request).slice(0, 80)} shows the file outside`);
      if (expected === 431) assert.match(answer.body.toString(), /#keys=/);
    }
    const page = await get('/');
    assert.equal(page.status, 200);
    assert.equal(page.body.toString(), '<!doctype html>page');
    assert.equal((await get('/same.html')).status, 200, 'a link that stays inside is followed');
  });

  test('sends a large file whole, with its type, and only its headers for HEAD', async () => {
    const answer = await get('/big.wasm');
    assert.equal(answer.status, 200);
    assert.match(answer.head, /content-type: application\/wasm/i);
    assert.match(answer.head, new RegExp(`content-length: ${big.length}`, 'i'));
    assert.ok(answer.body.equals(big));
    const head = await get('/big.wasm', 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
  });

  test('outlives clients that leave mid-download', async () => {
    await Promise.all(Array.from({ length: 8 }, () => new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => socket.write('GET /big.wasm HTTP/1.1\r\nHost: x\r\n\r\n'));
      socket.once('data', () => socket.destroy());
      socket.on('close', resolve);
    })));
    assert.equal((await get('/')).status, 200);
  });
});

describe('the page server\'s command line', () => {
  test('refuses a bad option or a port it cannot have in one line', async () => {
    const cases = [
      [['--port', 'abc'], 2, /'abc' is not a port number/],
      [['--port', '-1'], 2, /'-1' is not a port number/],
      [['--port', '70000'], 2, /'70000' is not a port number/],
      [['--port', ''], 2, /'' is not a port number/],
      [['--port'], 2, /--port needs a number/],
      [['--bogus'], 2, /unknown option '--bogus'/],
      [[scratch, scratch], 2, /one folder only/],
      [[path.join(scratch, 'nowhere')], 1, /no page in/],
      [['--port', String(port), path.join(scratch, 'site')], 1, new RegExp(`port ${port} is in use`)],
    ];
    for (const [args, status, message] of cases) {
      const child = spawn(process.execPath, [script, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
      let stderr = '';
      child.stderr.on('data', (chunk) => { stderr += chunk; });
      const timer = setTimeout(() => child.kill(), 5000);
      const code = await new Promise((resolve) => child.on('close', resolve));
      clearTimeout(timer);
      const what = args.join(' ');
      assert.equal(code, status, `${what}: exit ${code}, ${stderr}`);
      assert.match(stderr, message, what);
      assert.equal(stderr.trimEnd().split('\n').length, 1, `${what}: one line, not ${JSON.stringify(stderr)}`);
    }
  });
});
