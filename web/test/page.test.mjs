// The web page end to end: Debian's Chromium, headless, driven by playwright-core. Real
// key presses play the title and the speed selector; a key script in the address plays
// into a match; the page's pictures and tones are compared with a headless run of the
// same keys, byte for byte.
//
// Needs the page (make web: build-web/site) and the native game (build-web-native).
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from '../serve.mjs';
import { assertSamePicture, browserArgs, findChromium, kPlainName } from './browser_kit.mjs';
import { readIndexedPng } from './indexed_png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, '..', '..');
const site = process.env.VINGURKAS_SITE || path.join(repository, 'build-web', 'site');
const game = process.env.VINGURKAS_BINARY || path.join(repository, 'build-web-native', 'src', 'app', 'vingurkas');
const run = promisify(execFile);

let server;
let browser;
let origin;
let scratch;

before(async () => {
  for (const needed of [path.join(site, 'index.html'), game]) {
    if (!fs.existsSync(needed)) throw new Error(`${needed} is missing: run make web first`);
  }
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vingurkas-web-'));
  server = await serve(site, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: browserArgs() });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// A fresh page (its own browser context) with the game loaded, not yet started.
// `setup` may change the context before the page loads (routes, scripts).
async function openPage(query = '', { viewport = { width: 960, height: 720 }, inBrowser = browser, at = origin,
                                      contextOptions = {}, setup = null } = {}) {
  const context = await inBrowser.newContext({ viewport, ...contextOptions });
  if (setup) await setup(context);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(`${at}/${query}`);
  if (contextOptions.javaScriptEnabled !== false) await page.evaluate(() => window.vingurkas?.ready);
  return page;
}

async function startGame(page, how = 'click') {
  if (how === 'click') await page.click('#overlay');
  else await page.keyboard.press(how);
  await page.waitForFunction(() => window.vingurkas.figures.title !== null);
}

const overlayText = (page) => page.textContent('#overlay-text');

// Where an element is on the page, or null when it is not shown.
const boxOf = (page, selector) => page.evaluate((which) => {
  const element = document.querySelector(which);
  const rect = element?.getBoundingClientRect();
  return rect && rect.width > 0 ? { x: rect.x, y: rect.y, width: rect.width, height: rect.height } : null;
}, selector);

const overlaps = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
  a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;

const status = (page) => page.evaluate(() => window.vingurkas.status());

async function waitForMode(page, mode) {
  await page.waitForFunction((wanted) => window.vingurkas.status()?.mode === wanted, mode);
}

// The page's picture at `seconds` of virtual time.
const shotAt = (page, seconds) => page.evaluate((at) => window.vingurkas.shotAt(at), seconds);

// A moment a little ahead of the game, written as a key script writes seconds.
async function soon(page, ahead = 0.3) {
  return ((await status(page)).seconds + ahead).toFixed(3);
}

// The same keys in a headless run: its shots at the given times, and its tone log.
async function headlessRun(script, times) {
  const name = `run-${fs.readdirSync(scratch).length}`;
  const keys = path.join(scratch, `${name}.keys`);
  fs.writeFileSync(keys, script);
  const tones = path.join(scratch, `${name}.tones`);
  const shots = times.map((at, i) => ({ at, file: path.join(scratch, `${name}-${i}.png`) }));
  const until = Math.max(...times.map(Number)) + 0.1;
  await run(game, ['--headless', '--keys', keys, '--until', until.toFixed(3), '--tones', tones,
                   ...shots.flatMap((shot) => ['--shot', `${shot.at}=${shot.file}`])]);
  return {
    pictures: shots.map((shot) => readIndexedPng(fs.readFileSync(shot.file))),
    toneLog: fs.readFileSync(tones, 'latin1'),
  };
}

// The keys of a recording in order, by their script names; "text" becomes its characters.
function recordedKeys(recording) {
  const keys = [];
  for (const line of recording.split('\n')) {
    if (line === '' || line.startsWith('start ')) continue;
    const tokens = line.match(/"[^"]*"|\S+/g).slice(1);
    for (const token of tokens) {
      if (token.length > 1 && token.startsWith('"')) keys.push(...token.slice(1, -1));
      else keys.push(token);
    }
  }
  return keys;
}

// CPU time of a process and all its descendants, in seconds.
function cpuSecondsBelow(root) {
  const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  const parents = new Map();
  const used = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    used.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const descends = (pid) => {
    for (let p = pid; p; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  let total = 0;
  for (const [pid, time] of used) if (descends(pid)) total += time;
  return total / ticks;
}

describe('the page', () => {
  test('is titled and described, waits for a click, then shows the title screen', async (t) => {
    const loadStarted = Date.now();
    const page = await openPage('?start=10:00:00.00');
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

  test('shows the picture as the largest 4:3 rectangle beside the help and the buttons, never under them',
    async () => {
      // Wide, tall and 4:3 windows, with the help shown and folded away.
      const viewports = [{ width: 1000, height: 500 }, { width: 500, height: 900 }, { width: 1280, height: 960 },
                         { width: 800, height: 600 }];
      for (const viewport of viewports) {
        const page = await openPage('', { viewport });
        await startGame(page);
        for (const folded of [false, true]) {
          if (folded) {
            await page.click('#help-button');
            assert.equal(await page.getAttribute('#help-button', 'aria-expanded'), 'false');
          }
          const what = `${viewport.width} x ${viewport.height}${folded ? ', help folded' : ''}`;
          const stage = await boxOf(page, '#stage');
          const box = await page.evaluate(() => {
            const screen = document.getElementById('screen');
            const rect = screen.getBoundingClientRect();
            return { x: rect.x, y: rect.y, width: rect.width, height: rect.height, canvas: [screen.width, screen.height] };
          });
          const fitted = Math.min(stage.width, (stage.height * 4) / 3);
          assert.ok(Math.abs(box.width - fitted) < 1, `${what}: width ${box.width} of ${fitted}`);
          assert.ok(Math.abs(box.height - (fitted * 3) / 4) < 1, `${what}: height ${box.height}`);
          assert.ok(Math.abs(box.x - stage.x - (stage.width - box.width) / 2) < 1, `${what}: centred across`);
          assert.ok(Math.abs(box.y - stage.y - (stage.height - box.height) / 2) < 1, `${what}: centred down`);
          // The picture takes most of the window, whatever stands beside it.
          assert.ok(box.width * box.height > 0.4 * Math.min(viewport.width, (viewport.height * 4) / 3) ** 2 * 0.75,
                    `${what}: the picture is ${box.width} x ${box.height}`);
          for (const beside of ['#full-screen', '#help-button', '#help']) {
            const other = await boxOf(page, beside);
            if (beside === '#help' && folded) {
              assert.equal(other, null, `${what}: the help is folded away`);
              continue;
            }
            assert.ok(other, `${what}: ${beside} is shown`);
            assert.ok(!overlaps(box, other), `${what}: ${beside} stands on the picture`);
          }
          // The title screen is 320 x 200: whole repetitions, at least the size shown.
          const [canvasWidth, canvasHeight] = box.canvas;
          assert.equal(canvasWidth % 320, 0, `${what}: canvas width ${canvasWidth}`);
          assert.equal(canvasHeight % 200, 0, `${what}: canvas height ${canvasHeight}`);
          assert.ok(canvasWidth >= Math.round(box.width) && canvasWidth < Math.round(box.width) + 320, what);
          assert.ok(canvasHeight >= Math.round(box.height) && canvasHeight < Math.round(box.height) + 200, what);
        }
        await page.context().close();
      }
    });

  test('tells how to play each screen, and keeps the help folded once folded', async () => {
    const page = await openPage();
    const help = (await page.innerText('#help')).replace(/\s+/g, ' ');
    for (const point of [/t for yes \(taip\) and any other key for no/, /Speed ← → .* Enter takes it, Esc leaves/,
                         /two keys of their own/, /Iki kiek tasku the score to pass: ← → step it/]) {
      assert.match(help, point);
    }
    await page.click('#help-button');
    await page.reload();
    await page.evaluate(() => window.vingurkas.ready);
    assert.ok(!(await page.isVisible('#help')), 'folded after a reload');
    await page.click('#help-button');
    assert.ok(await page.isVisible('#help'));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('goes full screen on request, by Alt+Enter as the window does or by its button, and back', async () => {
    const page = await openPage('?start=10:00:00.00');
    await startGame(page);
    const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    // Held down, it switches once: the repeats change nothing.
    await page.keyboard.down('Alt');
    for (let i = 0; i < 4; ++i) await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.waitForTimeout(300);
    assert.ok(await fullScreen(), 'still full screen after the repeats');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.ok(!(await page.isVisible('#full-screen')), 'the button hides in full screen');
    assert.ok(await fullScreen());
    // The game saw none of it: the title screen still waits for its key.
    assert.deepEqual((await status(page)).keys, 0);
    assert.equal((await status(page)).mode, 13);
    await page.context().close();
  });

  test('starts from the keyboard as from a click, and the starting key is not the game\'s', async () => {
    for (const how of ['click', 'Enter', 'Space']) {
      const page = await openPage('?start=10:00:00.00');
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
    ];
    for (const [address, message] of cases) {
      const page = await openPage(address);
      assert.match(await overlayText(page), message, address);
      assert.match(await overlayText(page), /the address cannot be used/, address);
      await page.click('#overlay');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(200);
      assert.equal(await status(page), null, `${address}: the game did not start`);
      await assert.rejects(page.evaluate(() => window.vingurkas.shotAt('1')), /the address cannot be used/);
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
      ['page.js missing', site404('page.js'), /page\.js could not be loaded/],
      ['no WebAssembly', (context) => context.addInitScript(() => { delete window.WebAssembly; }),
       /it has no WebAssembly/],
    ];
    for (const [what, setup, message] of cases) {
      const page = await openPage('', { setup });
      if (what === 'page.js missing') {
        await page.waitForFunction(() => document.getElementById('overlay-text').textContent !== '');
      }
      const text = await overlayText(page);
      assert.match(text, message, what);
      assert.doesNotMatch(text, /Aborted|RuntimeError|ASSERTIONS|undefined|\[object/, `${what}: ${text}`);
      await page.context().close();
    }
    const page = await openPage('', { contextOptions: { javaScriptEnabled: false } });
    assert.match(await page.textContent('#overlay'), /the game needs JavaScript/);
    await page.context().close();
  });

  test('asks before a reload or a closed tab loses a game, and only then', async () => {
    for (const stage of ['loaded', 'playing', 'ended']) {
      const page = await openPage('?start=10:00:00.00');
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

  test('says before the sound question when it cannot play sound, and only then',
    async () => {
      const plain = `http://${kPlainName}:${server.address().port}`;
      const noSound = await openPage('?start=10:00:00.00', { at: plain });
      assert.match(await noSound.textContent('#notices'), /No sound here: .*https address or localhost/);
      assert.ok(await noSound.isVisible('#notices'));
      await startGame(noSound);
      assert.equal((await status(noSound)).sound, false);
      await noSound.context().close();

      // A browser that finds no sound device says so at the click, and plays on at a key.
      const noDevice = await openPage('?start=10:00:00.00', {
        setup: (context) => context.addInitScript(() => {
          window.AudioContext = class { constructor() { throw new Error('no sound device'); } };
        }),
      });
      assert.equal(await noDevice.textContent('#notices'), '');
      await noDevice.click('#overlay');
      await noDevice.waitForFunction(() => /no sound/.test(document.getElementById('overlay-text').textContent));
      assert.match(await noDevice.textContent('#notices'), /no sound device/);
      assert.equal(await status(noDevice), null, 'the game waits until the player has read it');
      await startGame(noDevice, 'Enter');
      assert.equal((await status(noDevice)).sound, false);
      await noDevice.context().close();

      // A phone plays with the touch buttons: nothing to warn about.
      for (const contextOptions of [{ hasTouch: true, isMobile: true }, {}]) {
        const other = await openPage('', { contextOptions });
        assert.equal(await other.textContent('#notices'), '');
        await other.context().close();
      }
    });
});

describe('real key presses', () => {
  test('play the title and the speed selector as a headless run of their recording does', async () => {
    const page = await openPage('?start=10:00:00.00');
    await startGame(page);
    await page.waitForTimeout(300);
    await page.keyboard.press('Space');
    await waitForMode(page, 12);
    for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowLeft']) {
      await page.keyboard.press(key);
      await page.waitForTimeout(120);
    }
    const inSelector = await soon(page);
    const selectorShot = await shotAt(page, inSelector);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(200);
    const afterEnter = await soon(page);
    const questionShot = await shotAt(page, afterEnter);

    const recording = await page.evaluate(() => window.vingurkas.recording());
    assert.deepEqual(recordedKeys(recording), ['Space', 'Right', 'Right', 'Right', 'Left', 'Enter']);
    assert.match(recording, /^start 10:00:00\.00\n/);
    const headless = await headlessRun(recording, [inSelector, afterEnter]);
    assertSamePicture(selectorShot, headless.pictures[0], `the speed selector at ${inSelector} s`);
    assertSamePicture(questionShot, headless.pictures[1], `after Enter at ${afterEnter} s`);
    // Enter took the game on: the two pictures are not the same screen.
    assert.ok(!Buffer.from(selectorShot.indices, 'base64').equals(Buffer.from(questionShot.indices, 'base64')));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('end the program with Esc in the speed selector, and the page says so', async () => {
    const page = await openPage('?start=10:00:00.00');
    await startGame(page);
    await page.keyboard.press('Space');
    await waitForMode(page, 12);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.vingurkas.ended() !== null);
    const end = await page.evaluate(() => window.vingurkas.ended());
    assert.equal(end.how, 'ended');
    assert.deepEqual(recordedKeys(end.recording), ['Space', 'Esc']);
    assert.ok(await page.isVisible('#overlay'));
    assert.match(await page.textContent('#overlay-text'), /the game has ended/);
    // Keys after the end go nowhere, and the browser keeps them.
    assert.equal(await page.evaluate(() => {
      const event = new KeyboardEvent('keydown', { key: 'a', code: 'KeyA', cancelable: true });
      document.dispatchEvent(event);
      return event.defaultPrevented;
    }), false);
    await assert.rejects(page.evaluate(() => window.vingurkas.shotAt('99')), /the run is over/);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('give the keys the window gives, and only the keys the game takes lose their browser action', async () => {
    const page = await openPage('?start=10:00:00.00');
    await startGame(page);
    await page.keyboard.press('Space');
    await waitForMode(page, 12);
    await page.evaluate(() => {
      window.presses = [];
      window.addEventListener('keydown', (event) => window.presses.push(event.defaultPrevented));
    });
    const cdp = await page.context().newCDPSession(page);
    // A key-down the way another keyboard (or layout) would send it. CDP modifiers: Alt 1, Ctrl 2, Shift 8.
    const send = async ({ code, key, text = '', modifiers = 0 }) => {
      await cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', code, key, text, modifiers });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, modifiers });
    };
    // Everything but Enter and Esc, which would leave the speed selector.
    const cases = [
      ['a', ['a']], ['Shift+KeyA', ['A']], ['Control+KeyA', ['Ctrl+A']], ['Control+Shift+KeyZ', ['Ctrl+Z']],
      ['Alt+KeyX', ['Alt+X']], ['Digit7', ['7']], ['Shift+Digit8', ['*']], ['Control+Digit2', ['scan:3']],
      ['Alt+Digit1', ['scan:120']], ['Alt+Minus', ['scan:130']], ['Space', ['Space']],
      ['ArrowUp', ['Up']], ['ArrowDown', ['Down']], ['Home', ['Home']], ['End', ['End']], ['PageUp', ['PgUp']],
      ['PageDown', ['PgDn']], ['Insert', ['Ins']], ['Delete', ['Del']], ['Control+ArrowLeft', ['Ctrl+Left']],
      ['Control+Home', ['Ctrl+Home']], ['Control+ArrowUp', []], ['Alt+ArrowUp', []],
      ['Tab', ['Tab']], ['Shift+Tab', ['Shift+Tab']], ['Backspace', ['Backspace']], ['Control+Enter', ['Ctrl+Enter']],
      ['F1', ['F1']], ['Shift+F1', ['scan:84']], ['Control+F10', ['scan:103']], ['Alt+F2', ['scan:105']],
      ['F11', ['F11']], ['Shift+F12', ['scan:136']],
      ['Shift', []], ['Control', []], ['Alt+Enter', []],
      // The keypad gives what the browser made of it, with Num Lock or without.
      [{ code: 'Numpad8', key: '8', text: '8' }, ['8']],
      [{ code: 'Numpad8', key: 'ArrowUp' }, ['Up']],
      [{ code: 'NumpadDecimal', key: ',', text: ',' }, [',']],
      [{ code: 'NumpadDecimal', key: 'Delete' }, ['Del']],
      [{ code: 'Numpad4', key: 'ArrowLeft', modifiers: 2 }, ['Ctrl+Left']],
      // A French keyboard: Ctrl goes by the letter, Alt by the key's place.
      [{ code: 'KeyQ', key: 'a', text: 'a' }, ['a']],
      [{ code: 'KeyQ', key: 'a', modifiers: 2 }, ['Ctrl+A']],
      [{ code: 'KeyQ', key: 'a', modifiers: 1 }, ['Alt+Q']],
      // AltGr, as some systems report it: Ctrl and Alt together, typing a character.
      [{ code: 'KeyQ', key: '@', text: '@', modifiers: 3 }, ['@']],
      // Characters by their place in the PC's character set, and one it does not have.
      [{ code: 'Quote', key: 'ä', text: 'ä' }, ['byte:132']],
      [{ code: 'KeyE', key: '€', text: '€', modifiers: 3 }, []],
      [{ code: 'Digit2', key: 'é', text: 'é' }, ['byte:130']],
    ];
    let pressed = 0;
    for (const [press, expected] of cases) {
      const before = (await status(page)).keys;
      if (typeof press === 'string') await page.keyboard.press(press);
      else await send(press);
      // The game takes a key at its next sync point; a press that gives none gets a while.
      if (expected.length > 0) {
        await page.waitForFunction((count) => window.vingurkas.status().keys >= count, before + expected.length);
      } else {
        await page.waitForTimeout(100);
      }
      const keys = recordedKeys(await page.evaluate(() => window.vingurkas.recording())).slice(before);
      const name = JSON.stringify(press);
      assert.deepEqual(keys, expected, `${name} gives ${JSON.stringify(keys)}`);
      const prevented = await page.evaluate(() => window.presses);
      // Playwright's press of a modifier combination sends the modifiers' own key-downs first.
      const own = prevented[prevented.length - 1];
      const fullScreen = press === 'Alt+Enter';
      assert.equal(own, expected.length > 0 || fullScreen, `${name}: browser action suppressed`);
      pressed = prevented.length;
    }
    assert.ok(pressed >= cases.length);
    assert.equal((await status(page)).mode, 12, 'still in the speed selector');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('a key script in the address', () => {
  const script = [
    'start 10:00:00.00',
    '0.5 Space', '1.2 Right', '1.5 Enter', '2.0 t',
    '3.6 "Jonas" Enter', '3.8 q', '4.0 a',
    '4.3 "Ona" Enter', '4.5 w', '4.7 s',
    '5.0 "Petras" Enter', '5.2 e', '5.4 d',
    '5.8 5', '6.0 Enter', '6.4 n', '6.8 n',
    '8.0 q', '8.6 w', '9.1 e',
  ].join('\n');
  const times = ['1.000', '2.600', '5.100', '7.500', '9.500'];

  test('plays as a headless run does: the same pictures and the same tones', async (t) => {
    const page = await openPage(`?keys=${encodeURIComponent(script)}`);
    const shots = times.map((at) => shotAt(page, at));
    await startGame(page);
    const pictures = await Promise.all(shots);
    const headless = await headlessRun(`${script}\n`, times);
    pictures.forEach((shot, i) => assertSamePicture(shot, headless.pictures[i], `the picture at ${times[i]} s`));

    const last = Number(times[times.length - 1]);
    const before = (log) => log.split('\n').filter((line) => line && Number(line.split(' ')[0]) < last);
    const pageTones = before(await page.evaluate(() => window.vingurkas.toneLog()));
    assert.ok(pageTones.length >= 3, `the jingle's tones: ${pageTones.length}`);
    assert.deepEqual(pageTones, before(headless.toneLog));
    // Every tone heard for its length: the frames that reached the sound device add up to
    // about the tones' lengths (each a whole number of 2048-unit periods). About: each tone
    // fades out after its end, and a tone holds while the game falls behind wall time.
    await page.waitForTimeout(500);
    const audio = await page.evaluate(() => window.vingurkas.audio);
    const heardSeconds = (await page.evaluate(() => window.vingurkas.toneLog())).split('\n').filter(Boolean)
      .reduce((sum, line) => sum + (Number(line.split(' ')[2]) * 2048) / 1193180, 0);
    const expected = heardSeconds * audio.sampleRate;
    t.diagnostic(`sound: ${audio.placed} frames placed for ${expected.toFixed(0)} frames of tones, ` +
                 `${audio.late} arrived too late`);
    assert.ok(audio.placed > 0.8 * expected && audio.placed < 1.5 * expected,
              `${audio.placed} frames for ${expected} of tones`);
    assert.ok(audio.late < audio.placed / 10, `${audio.late} frames too late`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('a key script in the address', () => {
  test('after # may be as long as a match\'s recording, and the page\'s recording plays there again', async () => {
    // Thousands of arrow presses in the speed selector: far more than a server takes in an
    // address's query.
    const lines = ['start 10:00:00.00', '0.5 Space'];
    for (let i = 0; i < 6000; ++i) lines.push(`${(1 + i * 0.001).toFixed(3)} ${i % 3 ? 'Right' : 'Left'}`);
    lines.push('7.200 Enter');
    const script = `${lines.join('\n')}\n`;
    assert.ok(encodeURIComponent(script).length > 64 * 1024);
    const times = ['4.000', '7.000', '7.600'];
    const play = async (keys) => {
      const page = await openPage(`#keys=${encodeURIComponent(keys)}`);
      const shots = times.map((at) => shotAt(page, at));
      await startGame(page);
      const pictures = await Promise.all(shots);
      const recording = await page.evaluate(() => window.vingurkas.recording());
      assert.deepEqual(page.errors, []);
      await page.context().close();
      return { pictures, recording };
    };
    const first = await play(script);
    const headless = await headlessRun(script, times);
    first.pictures.forEach((shot, i) => assertSamePicture(shot, headless.pictures[i], `the picture at ${times[i]} s`));
    const again = await play(first.recording);
    again.pictures.forEach((shot, i) => assertSamePicture(shot, headless.pictures[i], `replayed, at ${times[i]} s`));
  });

  test('refuses a shot after the program\'s end when the program ends', async () => {
    const page = await openPage(`#keys=${encodeURIComponent('start 10:00:00.00\n0.5 Space\n1.0 Esc')}`);
    const late = page.evaluate(() => window.vingurkas.shotAt('50').then(() => 'taken', (error) => error.message));
    const due = shotAt(page, '0.8');
    await startGame(page);
    assert.match(await late, /the run was over at 1\.0/);
    assert.equal((await due).width, 640, 'a shot before the end is taken');
    await page.context().close();
  });
});

describe('a waiting screen', () => {
  test('leaves the computer nearly idle, and a picture drawn again the same is not shown again', async (t) => {
    // A browser of its own, so that only this page's processes are counted.
    const own = await chromium.launchServer({ executablePath: findChromium(), headless: true, args: browserArgs() });
    const quiet = await chromium.connect(own.wsEndpoint());
    const toNames = ['start 10:00:00.00', '0.3 Space', '0.6 Enter'];
    const toScore = [...toNames, '1.0 n', '1.3 "Jonas" Enter', '1.5 q', '1.6 a', '1.8 "Ona" Enter', '2.0 w', '2.1 s',
                     '2.3 "Petras" Enter', '2.5 e', '2.6 d'];
    // The sound question and the score entry wait for a key with nothing moving (the score
    // entry draws its value again and again); the title and the speed selector move.
    const screens = [
      { name: 'the sound question', keys: toNames, mode: 12, still: true },
      { name: 'the score entry', keys: toScore, mode: 12, still: true },
      { name: 'the title screen', keys: ['start 10:00:00.00'], mode: 13, still: false },
      { name: 'the speed selector', keys: ['start 10:00:00.00', '0.3 Space'], mode: 12, still: false },
    ];
    // Every screen is measured before any is judged, so that a failure still gives all figures.
    const faults = [];
    try {
      for (const screen of screens) {
        const page = await openPage(`?keys=${encodeURIComponent(screen.keys.join('\n'))}`, { inBrowser: quiet });
        await startGame(page);
        await page.waitForFunction((mode) => window.vingurkas.status().seconds > 4 &&
                                              window.vingurkas.status().mode === mode, screen.mode);
        const cdp = await page.context().newCDPSession(page);
        await cdp.send('Performance.enable');
        const mainThread = async () => (await cdp.send('Performance.getMetrics')).metrics
          .find((metric) => metric.name === 'TaskDuration').value;
        const picturesBefore = (await status(page)).pictures;
        const cpuBefore = cpuSecondsBelow(own.process().pid);
        const mainBefore = await mainThread();
        const wallBefore = performance.now();
        await page.waitForTimeout(3000);
        const wall = (performance.now() - wallBefore) / 1000;
        const share = (cpuSecondsBelow(own.process().pid) - cpuBefore) / wall;
        const mainShare = ((await mainThread()) - mainBefore) / wall;
        const pictures = (await status(page)).pictures - picturesBefore;
        t.diagnostic(`${screen.name}: the browser's processes use ${(share * 100).toFixed(1)}% of one core, ` +
                     `the page's main thread ${(mainShare * 100).toFixed(1)}%; ${pictures} pictures shown in ` +
                     `${wall.toFixed(1)} s`);
        if (screen.still) {
          // A host that spun instead of yielding would keep the page's thread busy all the time.
          if (mainShare >= 0.25) faults.push(`${screen.name}: the page's thread busy ${(mainShare * 100).toFixed(1)}%`);
          if (pictures > 1) faults.push(`${screen.name}: ${pictures} pictures shown of a screen that does not change`);
        } else if (pictures <= 10) {
          faults.push(`${screen.name}: only ${pictures} pictures of a moving screen`);
        }
        await page.context().close();
      }
    } finally {
      await quiet.close();
      await own.close();
    }
    assert.deepEqual(faults, []);
  });
});

describe('gamepads', () => {
  // navigator.getGamepads as the page sees it, with gamepads the test plugs in, presses
  // and pulls out; standard layout unless told otherwise.
  const standIn = (context) => context.addInitScript(() => {
    const slots = [];
    const make = (index, id, mapping) => ({
      index, id, mapping, connected: true, timestamp: 0, axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    });
    navigator.getGamepads = () => slots.map((pad) => pad ?? null);
    window.pads = {
      plug(index, id = `pad ${index}`, mapping = 'standard') { slots[index] = make(index, id, mapping); },
      unplug(index) { slots[index] = undefined; },
      set(index, button, pressed) { Object.assign(slots[index].buttons[button], { pressed, value: pressed ? 1 : 0 }); },
    };
  });

  const notice = (page) => page.evaluate(() => {
    const shown = document.getElementById('gamepad-notice');
    return shown && !shown.hidden ? shown.textContent : null;
  });

  test('give the window\'s keys, each gamepad its own two, numbered as they come', async () => {
    const page = await openPage('?start=10:00:00.00', { setup: standIn });
    await startGame(page);
    await page.waitForTimeout(300);
    const recorded = async () => recordedKeys(await page.evaluate(() => window.vingurkas.recording()));
    // One press and release; the keys it gave.
    const press = async (slot, button, gives) => {
      const before = (await status(page)).keys;
      await page.evaluate(([s, b]) => window.pads.set(s, b, true), [slot, button]);
      if (gives) await page.waitForFunction((count) => window.vingurkas.status().keys > count, before);
      else await page.waitForTimeout(100);
      await page.evaluate(([s, b]) => window.pads.set(s, b, false), [slot, button]);
      await page.waitForTimeout(40);
      return (await recorded()).slice(before);
    };

    for (const slot of [0, 1, 2]) {
      await page.evaluate((s) => window.pads.plug(s), slot);
      await page.waitForFunction((n) => document.getElementById('gamepad-notice')?.textContent === `Pultelis ${n}`,
                                 slot + 1);
    }
    // A gamepad whose buttons the browser cannot name is not one of the game's.
    await page.evaluate(() => window.pads.plug(3, 'odd pad', ''));
    assert.deepEqual(await press(3, 0, false), []);
    assert.equal(await notice(page), 'Pultelis 3');

    assert.deepEqual(await press(0, 9, true), ['Enter'], 'Start: on from the title');
    await waitForMode(page, 12);
    // In the speed selector, which leaves on Enter and Esc only: A and B of each gamepad,
    // then the buttons every gamepad shares, then some that give nothing.
    const cases = [
      [0, 0, ['F1']], [0, 1, ['F2']], [1, 0, ['F3']], [1, 1, ['F4']], [2, 0, ['F5']], [2, 1, ['F6']],
      [1, 14, ['Left']], [2, 15, ['Right']], [0, 3, ['t']], [1, 2, ['n']],
      [0, 12, []], [0, 13, []], [1, 4, []], [2, 7, []], [2, 16, []],
    ];
    for (const [slot, button, expected] of cases) {
      assert.deepEqual(await press(slot, button, expected.length > 0), expected, `gamepad ${slot}, button ${button}`);
    }
    // Held as it comes, a button is not a press; let go and pressed again, it is.
    await page.evaluate(() => window.pads.unplug(1));
    await page.waitForFunction(() => document.getElementById('gamepad-notice')?.textContent === 'Pultelis 2 atjungtas');
    const beforeHeld = (await status(page)).keys;
    await page.evaluate(() => { window.pads.plug(5); window.pads.set(5, 0, true); });
    await page.waitForFunction(() => document.getElementById('gamepad-notice')?.textContent === 'Pultelis 2');
    await page.waitForTimeout(100);
    await page.evaluate(() => window.pads.set(5, 0, false));
    await page.waitForTimeout(40);
    assert.equal((await status(page)).keys, beforeHeld, 'held as it came: no key');
    assert.deepEqual(await press(5, 0, true), ['F3'], 'the freed number, and its keys');

    // A held d-pad arrow repeats, from half a second of virtual time on, until let go.
    const heldFrom = (await status(page)).keys;
    await page.evaluate(() => window.pads.set(5, 15, true));
    await page.waitForFunction((count) => window.vingurkas.status().keys >= count + 3, heldFrom);
    await page.evaluate(() => window.pads.set(5, 15, false));
    await page.waitForTimeout(200);
    const heldCount = (await status(page)).keys - heldFrom;
    // Each at a stamp of its own, so one line each.
    const heldLines = (await page.evaluate(() => window.vingurkas.recording())).split('\n')
      .filter(Boolean).slice(-heldCount);
    assert.ok(heldLines.every((line) => line.endsWith(' Right')), heldLines.join(', '));
    const heldTimes = heldLines.map((line) => Number(line.split(' ')[0]));
    assert.ok(heldTimes[1] - heldTimes[0] >= 0.5, `the first repeat came ${heldTimes[1] - heldTimes[0]} s after the press`);
    await page.waitForTimeout(200);
    assert.equal((await status(page)).keys, heldFrom + heldCount, 'no repeat after the release');

    assert.deepEqual(await press(5, 9, true), ['Enter'], 'Start: the speed taken');
    assert.deepEqual(await press(2, 8, true), ['Esc'], 'Back: no sound');
    const after = await soon(page);
    const shot = await shotAt(page, after);
    const recording = await page.evaluate(() => window.vingurkas.recording());
    const headless = await headlessRun(recording, [after]);
    assertSamePicture(shot, headless.pictures[0], `the recording replayed headless, at ${after} s`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});

describe('touch buttons', () => {
  const phone = { hasTouch: true, isMobile: true };
  const touchParts = ['#touch-steer button', '#touch-keys button', '#touch-name'];
  const shown = (page) => page.isVisible('#touch-keys');
  const boxesOf = (page, selector) => page.$$eval(selector, (elements) => elements.map((element) => {
    const rect = element.getBoundingClientRect();
    return { x: rect.x, y: rect.y, width: rect.width, height: rect.height, what: element.textContent || element.id };
  }));

  test('appear at the first touch, beside or below the picture and never over it, and a keyboard hides them',
    async () => {
      for (const viewport of [{ width: 390, height: 740 }, { width: 800, height: 390 }]) {
        const what = `${viewport.width} x ${viewport.height}`;
        const page = await openPage('?start=10:00:00.00', { viewport, contextOptions: phone });
        assert.ok(!(await shown(page)), `${what}: no buttons before a touch`);
        const overlay = await boxOf(page, '#overlay');
        await page.touchscreen.tap(overlay.x + overlay.width / 2, overlay.y + overlay.height / 2);
        await page.waitForFunction(() => window.vingurkas.figures.title !== null);
        assert.ok(await shown(page), `${what}: the buttons after the touch`);
        // The tap that started the page let the sound start too.
        assert.equal((await status(page)).sound, true, `${what}: sound`);
        // While playing, a finger on the buttons neither scrolls nor zooms the page.
        assert.deepEqual(await page.evaluate(() => [
          getComputedStyle(document.querySelector('#touch-keys button')).touchAction,
          /user-scalable=no/.test(document.querySelector('meta[name=viewport]').content)]), ['none', true], what);
        await page.waitForTimeout(200);
        const screen = await boxOf(page, '#screen');
        assert.ok(screen.width > 150, `${what}: the picture is ${screen.width} px wide`);
        const stage = await boxOf(page, '#stage');
        if (viewport.width > viewport.height) {
          // Landscape: steering at the picture's left, the other keys at its right.
          const steer = await boxOf(page, '#touch-steer');
          const keys = await boxOf(page, '#touch-keys');
          assert.ok(steer.x + steer.width <= stage.x + 0.5 && keys.x >= stage.x + stage.width - 0.5, `${what}: sides`);
        } else {
          assert.ok((await boxOf(page, '#touch-steer')).y >= stage.y + stage.height - 0.5, `${what}: below`);
        }
        for (const selector of touchParts) {
          for (const part of await boxesOf(page, selector)) {
            assert.ok(!overlaps(part, screen), `${what}: ${part.what} over the picture`);
            assert.ok(part.x >= -0.5 && part.y >= -0.5 && part.x + part.width <= viewport.width + 0.5 &&
                      part.y + part.height <= viewport.height + 0.5, `${what}: ${part.what} off the page`);
            assert.ok(part.width >= 24 && part.height >= 24, `${what}: ${part.what} is too small to touch`);
          }
        }
        await page.keyboard.press('Space');
        assert.ok(!(await shown(page)), `${what}: a keyboard's key hides them`);
        await page.touchscreen.tap(screen.x + 10, screen.y + 10);
        assert.ok(!(await shown(page)), `${what}: and they stay hidden`);
        assert.deepEqual(page.errors, []);
        await page.context().close();
      }
      // No touch, no buttons.
      const computer = await openPage('?start=10:00:00.00');
      await startGame(computer);
      assert.ok(!(await shown(computer)));
      await computer.context().close();
    });

  test('tapped through the dialogue into play, give the pictures a headless run of their keys gives', async () => {
    const page = await openPage('?start=10:00:00.00', { viewport: { width: 800, height: 390 }, contextOptions: phone });
    await page.tap('#overlay');
    await page.waitForFunction(() => window.vingurkas.figures.title !== null);
    await page.waitForTimeout(300);
    const button = (label) => `.touch button:text-is("${label}")`;
    const tap = async (label) => {
      await page.tap(button(label));
      await page.waitForTimeout(300);
    };
    const shots = [];
    const shoot = async () => {
      const at = await soon(page, 0.1);
      shots.push({ at, shot: await shotAt(page, at) });
    };
    await tap('Enter');
    await tap('→');
    await tap('←');
    await tap('→');
    await shoot();
    await tap('Enter');
    await tap('t');
    // The phone's keyboard in the name field: a mistake erased, and its Enter.
    await page.tap('#touch-name');
    await page.keyboard.type('Onx');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('a');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(150);
    await shoot();
    await tap('1');
    await tap('2');
    // The other two players: no name, digits for their keys.
    await tap('Enter');
    await tap('3');
    await tap('4');
    await tap('Enter');
    await tap('5');
    await tap('6');
    await shoot();
    await tap('7');
    await tap('Enter');
    await shoot();
    await tap('n');
    await tap('n');
    await page.waitForTimeout(1500);
    await tap('1');
    await page.waitForTimeout(300);
    await tap('2');
    await page.waitForTimeout(300);
    await shoot();
    await page.waitForTimeout(1000);
    await shoot();
    await tap('Esc');
    await page.waitForTimeout(300);
    await shoot();

    const recording = await page.evaluate(() => window.vingurkas.recording());
    assert.deepEqual(recordedKeys(recording), [
      'Enter', 'Right', 'Left', 'Right', 'Enter', 't', 'O', 'n', 'x', 'Backspace', 'a', 'Enter', 'PgUp', 'PgDn',
      'Enter', '3', '4', 'Enter', '5', '6', '7', 'Enter', 'n', 'n', 'PgUp', 'PgDn', 'Esc']);
    const headless = await headlessRun(recording, shots.map((shot) => shot.at));
    shots.forEach(({ at, shot }, i) => assertSamePicture(shot, headless.pictures[i], `the picture at ${at} s`));
    // Every shot a screen of its own: the taps moved the game on.
    const distinct = new Set(shots.map(({ shot }) => shot.indices));
    assert.equal(distinct.size, shots.length);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});
