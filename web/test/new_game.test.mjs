// "New online game" on a game server's own page: the button makes a session, the page
// goes to that session's page and takes seat 1, and shows the link for the others with
// its QR code; a native seat joining by that link is seat 2 of the same game. Where the
// page is not a game server's (the page's own server, a relay's page) there is no button.
//
// Needs the page (make web: build-web/site) and the native game (build-web-native).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { after, describe, test } from 'node:test';

import { game, site, startGame, startRelay, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();

// A game server of the native game on a free port, serving the site; `origin` its page.
async function startServer(args = []) {
  const server = spawn(game, ['--server', '--listen', '127.0.0.1:0', '--site', site, '--drain-for', '0', ...args],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  const killer = setTimeout(() => server.kill('SIGKILL'), 60000);
  let stderr = '';
  server.stderr.on('data', (data) => { stderr += data; });
  server.on('close', () => clearTimeout(killer));
  const lines = readline.createInterface({ input: server.stdout });
  const found = { server, log: () => stderr, stop: () => server.kill() };
  await new Promise((resolve, reject) => {
    lines.on('line', (line) => {
      const serving = /^serving (http:\/\/\S+)\/$/.exec(line);
      if (serving) {
        found.origin = serving[1];
        resolve();
      }
    });
    server.once('close', () => reject(new Error(`the server ended before it said where it serves: ${stderr}`)));
  });
  return found;
}

describe('a new online game', () => {
  test('from the server\'s page takes seat 1 and gives the link that seats the next player', async () => {
    const served = await startServer();
    after(() => served.stop());
    const page = await kit.openPage('', { at: served.origin });
    assert.equal(await page.evaluate(() => window.vingurkas.newGame), true, 'the server\'s page offers a new game');
    assert.ok(await page.isVisible('#new-game-button'));
    await page.selectOption('#new-game-seats', '2');
    await page.click('#new-game-button');
    await page.waitForURL(/\/[A-Za-z0-9_-]{22}\/$/);
    const key = /\/([A-Za-z0-9_-]{22})\/$/.exec(page.url())[1];
    await page.evaluate(() => window.vingurkas?.ready);
    assert.equal(await page.inputValue('#join-link'), `${served.origin}/${key}/`);
    assert.ok(await page.isVisible('#join-qr svg'), 'the QR code of the link');
    assert.equal(await page.evaluate(() => window.vingurkas.newGame), false, 'a page in a session offers no other');
    assert.ok(!(await page.isVisible('#new-game-button')));
    await startGame(page);
    await page.waitForFunction(() => window.vingurkas.online.state.seat === 1);
    // The link's session is the page's: a native seat joining it is seat 2.
    const keys = path.join(kit.scratch, 'seat2.keys');
    fs.writeFileSync(keys, '1 Space\n');
    const seat = spawn(game, ['--headless', '--join', `ws://${new URL(served.origin).host}/${key}`, '--keys', keys,
                              '--until', '1'], { stdio: 'ignore' });
    await new Promise((resolve) => {
      const look = setInterval(() => {
        if (/seat 2 \(/.test(served.log())) {
          clearInterval(look);
          resolve();
        }
      }, 20);
    });
    seat.kill();
    assert.match(served.log(), /event=session_made session=\S+ seats=2 /);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('is offered only on a game server\'s page', async () => {
    const plain = await kit.openPage('');
    assert.equal(await plain.evaluate(() => window.vingurkas.newGame), false, 'the page\'s own server makes no games');
    assert.ok(!(await plain.isVisible('#new-game-button')));
    await plain.context().close();
    const relay = await startRelay(['--site', site]);
    after(() => relay.stop());
    const relayed = await kit.openPage('', { at: relay.opened.replace(/\/$/, '') });
    assert.equal(await relayed.evaluate(() => window.vingurkas.newGame), false, 'a relay\'s page is in its session already');
    await relayed.context().close();
  });
});
