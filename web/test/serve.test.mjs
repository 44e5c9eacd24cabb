// The page's server: bad requests get an answer and never stop it, nothing outside its
// folder is served, and a bad command line is one line and an exit status.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { serve } from '../serve.mjs';
import { checkClientsThatLeave, checkLargeFile, checkRequests, makeSite, pageServer } from './site_requests.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = path.join(here, '..', 'serve.mjs');

let scratch;
let server;
let port;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vingurkas-serve-'));
  server = await serve(makeSite(scratch), 0);
  port = server.address().port;
});

after(() => {
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

describe('the page server', () => {
  // The rules are the relay's --site's too (relay_site.test.mjs).
  test('answers every request it cannot serve, and keeps serving', () => checkRequests(pageServer(port, '/')));
  test('sends a large file whole, with its type, and only its headers for HEAD', () => checkLargeFile(pageServer(port, '/')));
  test('outlives clients that leave mid-download', () => checkClientsThatLeave(pageServer(port, '/')));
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
