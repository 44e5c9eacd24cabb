// The page's start, end to end in Debian's Chromium (headless, playwright-core): what it
// says before the game runs, how a click or a key starts it, what it says when its
// address, its files or the browser fail it, and when it asks before leaving.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { describe, test } from 'node:test';

import { overlayText, startGame, status, usePageSite, waitForMode, site } from './browser_kit.mjs';

const kit = usePageSite();

describe('the page', () => {
  test('is titled and described, waits for a click, then shows the title screen', async (t) => {
    const loadStarted = Date.now();
    const page = await kit.openPage('?start=10:00:00.00');
    assert.equal(await page.title(), 'Vingurkas');
    assert.match(await page.getAttribute('meta[name=description]', 'content'), /three-player/);
    assert.match(await page.getAttribute('#screen', 'aria-label'), /Vingurkas/);
    for (const href of await page.$$eval('link[rel=icon]', (links) => links.map((link) => link.href))) {
      const icon = await page.request.get(href);
      assert.equal(icon.status(), 200, href);
      assert.equal(icon.headers()['content-type'], 'image/png', href);
    }
    assert.ok(await page.isVisible('#overlay'));
    assert.match(await overlayText(page), /click or press Enter to start/);
    // Nothing runs before the click: browsers allow sound only after a gesture.
    assert.equal(await status(page), null);
    await startGame(page);
    assert.ok(!(await page.isVisible('#overlay')));
    await waitForMode(page, 13);
    assert.equal((await status(page)).sound, true, 'the page has sound');
    const figures = await page.evaluate(() => window.vingurkas.figures);
    t.diagnostic(`page load to ready for the click: ${figures.ready.toFixed(0)} ms; click to the title screen: ` +
                 `${(figures.title - figures.started).toFixed(0)} ms; the whole test's load and click: ` +
                 `${Date.now() - loadStarted} ms`);
    const wasm = fs.readFileSync(path.join(site, 'vingurkas.wasm'));
    const js = fs.readFileSync(path.join(site, 'vingurkas.js'));
    t.diagnostic(`vingurkas.wasm ${wasm.length} bytes (${zlib.gzipSync(wasm).length} gzipped), ` +
                 `vingurkas.js ${js.length} bytes (${zlib.gzipSync(js).length} gzipped)`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });


  test('starts from the keyboard as from a click, and the starting key is not the game\'s', async () => {
    for (const how of ['click', 'Enter', 'Space']) {
      const page = await kit.openPage('?start=10:00:00.00');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'overlay', 'the overlay has the focus');
      if (how === 'click') {
        await startGame(page);
      } else {
        // Held down, the starting key repeats; none of it reaches the title screen.
        await page.keyboard.down(how);
        await page.waitForFunction(() => window.vingurkas.figures.title !== null);
        for (let i = 0; i < 3; ++i) await page.keyboard.down(how);
        await page.keyboard.up(how);
      }
      await page.waitForTimeout(300);
      assert.equal((await status(page)).keys, 0, `${how}: keys the game took`);
      assert.equal((await status(page)).mode, 13, `${how}: the title screen waits`);
      await page.keyboard.press('Space');
      await waitForMode(page, 12);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
  });

  test('says what is wrong with its address as soon as it loads, and cannot be started then', async () => {
    const cases = [
      [`?keys=${encodeURIComponent('0.5 Enter\n0.7 Bogus')}`, /keys:2.*Bogus/],
      [`#keys=${encodeURIComponent('0.5 Enter\n0.7 Bogus')}`, /keys:2.*Bogus/],
      ['?start=25:00:00.00', /start: '25:00:00.00' is not a time of day/],
      ['#keys=0.5%zz', /not URL-encoded/],
      ['?keys=0.5%20Enter#keys=0.5%20Enter', /keys: given both after \? and after #/],
      ['#join=', /join: give the session's link/],
      ['#watch=', /watch: give the session's link/],
      ['#join=ws%3A%2F%2F127.0.0.1%3A9%2Fx&watch=ws%3A%2F%2F127.0.0.1%3A9%2Fx', /join and watch: give one of them/],
    ];
    for (const [address, message] of cases) {
      const page = await kit.openPage(address);
      assert.match(await overlayText(page), message, address);
      assert.match(await overlayText(page), /the address cannot be used/, address);
      assert.ok(!(await page.isVisible('#join-share')), `${address}: a link offered to the others`);
      await page.click('#overlay');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(200);
      assert.equal(await status(page), null, `${address}: the game did not start`);
      await assert.rejects(page.evaluate(() => window.vingurkas.shotAt('1')), /the address cannot be used/);
      await page.context().close();
    }
  });

  test('started with a link no WebSocket can open, or one that reaches no relay, says so and stops', async () => {
    const cases = [
      ['ws%3A%2F%2F%5B%3A%3A1%2Fx', /^ws:\/\/\[::1\/x: not a link to a session/],
      // Nothing listens on the discard port.
      ['ws%3A%2F%2F127.0.0.1%3A9%2Fx', /^cannot reach the relay at 127\.0\.0\.1:9: /],
    ];
    for (const [link, message] of cases) {
      const page = await kit.openPage(`#join=${link}`);
      await page.click('#overlay');
      await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById('overlay-text').textContent),
                                 message.source.slice(1));
      assert.doesNotMatch(await page.textContent('#overlay-text'), /lost the relay/, link);
      assert.match(await page.textContent('#online-seat'), message, link);
      assert.deepEqual(page.errors, [], link);
      await page.context().close();
    }
  });

  test('says in one sentence why it cannot start when a file or the browser fails it', async () => {
    const site404 = (name) => async (context) => context.route(`**/${name}`, (route) => route.fulfill({ status: 404 }));
    const cases = [
      ['the game file vingurkas.wasm missing', site404('vingurkas.wasm'), /vingurkas\.wasm is missing or damaged/],
      ['a truncated vingurkas.wasm', async (context) => {
        const half = fs.readFileSync(path.join(site, 'vingurkas.wasm')).subarray(0, 100000);
        await context.route('**/vingurkas.wasm', (route) =>
          route.fulfill({ status: 200, contentType: 'application/wasm', body: half }));
      }, /vingurkas\.wasm is missing or damaged/],
      ['vingurkas.js missing', site404('vingurkas.js'), /vingurkas\.js is missing or damaged/],
      ['a vingurkas.js that is not the game', async (context) => context.route('**/vingurkas.js', (route) =>
        route.fulfill({ status: 200, contentType: 'text/javascript', body: 'var half = ' })),
       /vingurkas\.js is missing or damaged/],
      ['page.js missing', site404('page.js'), /page\.js or one it imports could not be loaded/],
      ['a file page.js imports missing', site404('sound.js'), /page\.js or one it imports could not be loaded/],
      ['no WebAssembly', (context) => context.addInitScript(() => { delete window.WebAssembly; }),
       /it has no WebAssembly/],
    ];
    for (const [what, setup, message] of cases) {
      const page = await kit.openPage('', { setup });
      if (what.includes('page.js')) {
        await page.waitForFunction(() => document.getElementById('overlay-text').textContent !== '');
      }
      const text = await overlayText(page);
      assert.match(text, message, what);
      assert.doesNotMatch(text, /Aborted|RuntimeError|ASSERTIONS|undefined|\[object/, `${what}: ${text}`);
      await page.context().close();
    }
    const page = await kit.openPage('', { contextOptions: { javaScriptEnabled: false } });
    assert.match(await page.textContent('#overlay'), /the game needs JavaScript/);
    await page.context().close();
  });

  test('asks before a reload or a closed tab loses a game, and only then', async () => {
    for (const stage of ['loaded', 'playing', 'ended']) {
      const page = await kit.openPage('?start=10:00:00.00');
      if (stage !== 'loaded') await startGame(page);
      if (stage === 'ended') {
        await page.keyboard.press('Space');
        await waitForMode(page, 12);
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => window.vingurkas.ended() !== null);
      }
      const asked = [];
      page.on('dialog', (dialog) => {
        asked.push(dialog.type());
        dialog.accept();
      });
      await page.close({ runBeforeUnload: true });
      await page.waitForEvent('close');
      assert.deepEqual(asked, stage === 'playing' ? ['beforeunload'] : [], stage);
      await page.context().close();
    }
  });

});
