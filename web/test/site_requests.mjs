// What every server of the page answers, as one table: web/serve.mjs (serve.test.mjs) and
// the relay's --site (relay_site.test.mjs) are both held to it, so that the two serve and
// refuse the same requests the same way. A server has the page's folder at its `root`:
// '/' for serve.mjs, '/KEY/' for the relay.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

export const kBig = Buffer.alloc(3 << 20, 'vingurkas ');

// The folder the table asks for, in `scratch`, beside a file it must never show.
export function makeSite(scratch) {
  const site = path.join(scratch, 'site');
  fs.mkdirSync(path.join(site, 'folder'), { recursive: true });
  fs.mkdirSync(path.join(site, 'sub'));
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html>page');
  fs.writeFileSync(path.join(site, 'sub', 'mod.wasm'), 'module');
  fs.writeFileSync(path.join(site, 'big.wasm'), kBig);
  fs.writeFileSync(path.join(scratch, 'secret.txt'), 'secret');
  fs.symlinkSync(path.join(scratch, 'secret.txt'), path.join(site, 'out.txt'));
  fs.symlinkSync(scratch, path.join(site, 'up'));
  fs.symlinkSync('index.html', path.join(site, 'same.html'));
  execFileSync('mkfifo', [path.join(site, 'pipe')]);
  return site;
}

// Sends raw bytes and reads the whole answer: the status and the body.
function exchange(port, bytes) {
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

// A server of the page on `port`, its folder at `root`.
export function pageServer(port, root) {
  const send = (target, method = 'GET') =>
    exchange(port, Buffer.from(`${method} ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`, 'latin1'));
  return {
    port,
    root,
    // A file of the folder, by its name below the root.
    get: (name, method) => send(`${root}${name}`, method),
    send,
    raw: (text) => exchange(port, Buffer.from(text.replaceAll('{root}', root), 'latin1')),
  };
}

// Each row a request and the status it gets: a name below the folder (`name`), a target
// that is not below it (`target`), or a whole request of raw bytes with {root} for the
// folder's place (`raw`).
export const kRequests = [
  { name: '%00', status: 400 },
  { name: 'index.html%00.png', status: 400 },
  { name: '%ff', status: 400 },
  { name: '%e4%bd', status: 400 },
  { name: '%c0%af.html', status: 400 },
  { name: '%zz', status: 400 },
  { name: 'index.html%4', status: 400 },
  { target: '*', status: 400 },
  { target: 'http://elsewhere/index.html', status: 400 },
  { name: 'missing.js', status: 404 },
  { name: 'folder', status: 404 },
  { name: 'folder/', status: 404 },
  { name: 'pipe', status: 404 },
  { name: 'out.txt', status: 403 },
  { name: 'up/secret.txt', status: 403 },
  // ".." goes up a folder, as in a browser's address, and never above the page's folder.
  { name: '../secret.txt', status: 404 },
  { name: '%2e%2e/secret.txt', status: 404 },
  { name: '..%2fsecret.txt', status: 404 },
  { name: 'folder/..%2f..%2fsecret.txt', status: 404 },
  { name: 'folder/%2E%2E/%2e%2e/secret.txt', status: 404 },
  { name: 'folder/../index.html', status: 200 },
  { name: 'folder/..', status: 200 },
  // "//" is "/", as nginx reads it, wherever it stands: never the start of a host's name.
  { name: '/', status: 200, body: '<!doctype html>page' },
  { name: '/sub/mod.wasm', status: 200, body: 'module' },
  { name: 'sub//mod.wasm', status: 200, body: 'module' },
  { name: 'a//..', status: 200, body: '<!doctype html>page' },
  { name: 'sub//..//mod.wasm', status: 404 },
  // A backslash is a byte of a name, as on the folder's own system.
  { name: 'sub\\mod.wasm', status: 404 },
  { name: 'folder\\..\\index.html', status: 404 },
  { name: 'sub%5cmod.wasm', status: 404 },
  { name: 'index.html', method: 'POST', status: 405 },
  { raw: 'GET {root}\0 HTTP/1.1\r\nHost: x\r\n\r\n', status: 400 },
  { raw: 'GET {root} HTTP/1.1\r\nHost: x\r\nX-Bad: a\0b\r\n\r\n', status: 400 },
  { raw: '\xff\xfe garbage\r\n\r\n', status: 400 },
  { raw: 'GET {root}\xc3\xa4.html HTTP/1.1\r\nHost: x\r\n\r\n', status: 400 },
  { raw: 'GET {root} HTTP/1.1\r\nContent-Length: -1\r\n\r\n', status: 400 },
  // An address too long for a query is most likely a long key script: it has a place.
  { name: `?keys=${'0.5%20Space%0A'.repeat(4000)}`, status: 431 },
];

// The pieces paths go wrong at, the folder's names among them.
const kPieces = ['', '.', '..', '%2e', '%2E%2e', '.%2e', '%2f', '%2F', '%5c', '\\', '%00', '%ff', '%c3%a4', '%', '%4',
  '?', '#', '?x/../..', ';', '~', '%41', 'folder', 'sub', 'mod.wasm', 'index.html', 'out.txt', 'up', 'secret.txt',
  'same.html', 'pipe', 'missing'];

// `count` names below the folder, each a few pieces or visible ASCII bytes joined by '/',
// '//' or nothing; the same ones for the same seed.
export function mixedNames(count, seed = 1) {
  let state = seed;
  const next = (below) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return (state >>> 8) % below;
  };
  const names = [];
  for (let i = 0; i < count; ++i) {
    let name = '';
    for (let pieces = 1 + next(6); pieces > 0; --pieces) {
      name += ['/', '/', '//', ''][next(4)];
      name += next(5) === 0 ? String.fromCharCode(0x21 + next(0x7f - 0x21)) : kPieces[next(kPieces.length)];
    }
    names.push(name);
  }
  return names;
}

// Two servers of the same folder answer each name alike: with the same status and body.
export async function checkAgreement(one, other, names) {
  const differ = [];
  for (const name of names) {
    const [a, b] = await Promise.all([one.get(name), other.get(name)]);
    if (a.status !== b.status || !a.body.equals(b.body)) differ.push(`${JSON.stringify(name)}: ${a.status} and ${b.status}`);
  }
  assert.deepEqual(differ, [], `${differ.length} of ${names.length} names are answered differently`);
}

// Every row of the table, then the page is still served.
export async function checkRequests(server) {
  for (const row of kRequests) {
    const what = JSON.stringify(row.raw ?? row.target ?? row.name).slice(0, 80);
    const answer = row.raw !== undefined ? await server.raw(row.raw)
      : row.target !== undefined ? await server.send(row.target) : await server.get(row.name, row.method);
    assert.equal(answer.status, row.status, `${what}: ${answer.head.split('\r\n')[0]}`);
    assert.ok(!answer.body.includes('secret'), `${what} shows the file outside`);
    if (row.body !== undefined) assert.equal(answer.body.toString(), row.body, what);
    if (row.status === 405) assert.match(answer.head, /^allow: GET, HEAD$/im, what);
    if (row.status === 431) assert.match(answer.body.toString(), /#keys=/, what);
  }
  const page = await server.get('');
  assert.equal(page.status, 200);
  assert.match(page.head, /^content-type: text\/html; charset=utf-8$/im);
  assert.equal(page.body.toString(), '<!doctype html>page');
  assert.equal((await server.get('same.html')).status, 200, 'a link that stays inside is followed');
}

// A large file whole, with its type and length, and only its headers for HEAD.
export async function checkLargeFile(server) {
  const answer = await server.get('big.wasm');
  assert.equal(answer.status, 200);
  assert.match(answer.head, /content-type: application\/wasm/i);
  assert.match(answer.head, new RegExp(`content-length: ${kBig.length}`, 'i'));
  assert.ok(answer.body.equals(kBig));
  const head = await server.get('big.wasm', 'HEAD');
  assert.equal(head.status, 200);
  assert.match(head.head, new RegExp(`content-length: ${kBig.length}`, 'i'));
  assert.equal(head.body.length, 0);
}

// Clients that leave mid-download end only their own download.
export async function checkClientsThatLeave(server) {
  await Promise.all(Array.from({ length: 8 }, () => new Promise((resolve) => {
    const socket = net.connect(server.port, '127.0.0.1', () => socket.write(`GET ${server.root}big.wasm HTTP/1.1\r\nHost: x\r\n\r\n`));
    socket.once('data', () => socket.destroy());
    socket.on('close', resolve);
  })));
  assert.equal((await server.get('')).status, 200);
}
