// The relay's --site, held to the same table of requests as web/serve.mjs
// (site_requests.mjs): below its access key it serves the folder as serve.mjs does and
// refuses what serve.mjs refuses; then it still plays its part in a session and stops
// on SIGTERM with status 0.
//
// Needs the native game (build-test, which make web-test builds).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { serve } from '../serve.mjs';
import {
  checkAgreement, checkClientsThatLeave, checkLargeFile, checkRequests, makeSite, mixedNames, pageServer,
} from './site_requests.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, '..', '..');
const game = process.env.VINGURKAS_BINARY || path.join(repository, 'build-test', 'src', 'app', 'vingurkas');
// The relay ends within this, whatever happens.
const kRelayLimitMs = 60000;

let scratch;
let relay;
let exited;
let server;
let site;

before(async () => {
  if (!fs.existsSync(game)) throw new Error(`${game} is missing: run make web-test`);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vingurkas-relay-site-'));
  site = makeSite(scratch);
  relay = spawn(game, ['--relay', '--listen', '127.0.0.1:0', '--site', site], { stdio: ['ignore', 'pipe', 'pipe'] });
  const killer = setTimeout(() => relay.kill('SIGKILL'), kRelayLimitMs);
  let stderr = '';
  relay.stderr.on('data', (data) => { stderr += data; });
  exited = new Promise((resolve) => relay.on('close', (status) => {
    clearTimeout(killer);
    resolve({ status, stderr });
  }));
  // The second line is the page's address: http://127.0.0.1:PORT/KEY/.
  const lines = readline.createInterface({ input: relay.stdout });
  const open = await Promise.race([
    new Promise((resolve) => lines.on('line', (line) => { if (line.startsWith('open ')) resolve(line); })),
    exited.then(() => { throw new Error(`the relay did not start: ${stderr}`); }),
  ]);
  const address = /^open http:\/\/127\.0\.0\.1:(\d+)(\/[A-Za-z0-9_-]{22}\/)$/.exec(open);
  assert.ok(address, open);
  server = pageServer(Number(address[1]), address[2]);
});

after(() => {
  if (relay?.exitCode === null) relay.kill('SIGKILL');
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

describe('the relay\'s page', () => {
  test('answers every request it cannot serve as the page server does, and keeps serving',
       () => checkRequests(server));
  test('answers names mixed of the pieces paths go wrong at as the page server does', async () => {
    const pages = await serve(site, 0);
    try {
      await checkAgreement(server, pageServer(pages.address().port, '/'), mixedNames(512));
    } finally {
      pages.close();
    }
  });
  test('sends a large file whole, with its type, and only its headers for HEAD', () => checkLargeFile(server));
  test('outlives clients that leave mid-download', () => checkClientsThatLeave(server));
  test('is still a relay: the game\'s own address sends a browser to the page, and SIGTERM ends it', async () => {
    const moved = await server.send(server.root.slice(0, -1));
    assert.equal(moved.status, 301);
    assert.match(moved.head, new RegExp(`^location: ${server.root}$`, 'im'));
    relay.kill('SIGTERM');
    const { status, stderr } = await exited;
    assert.equal(status, 0, stderr);
  });
});
