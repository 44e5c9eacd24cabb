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
import { readIndexedPng } from './indexed_png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, '..', '..');
const site = process.env.VINGURKAS_SITE || path.join(repository, 'build-web', 'site');
const game = process.env.VINGURKAS_BINARY || path.join(repository, 'build-web-native', 'src', 'app', 'vingurkas');
const run = promisify(execFile);

function findChromium() {
  if (process.env.VINGURKAS_CHROMIUM) return process.env.VINGURKAS_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (set VINGURKAS_CHROMIUM)');
}

// The network is not the page's business; Chromium runs as root only without its sandbox.
function browserArgs() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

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
async function openPage(query = '', viewport = { width: 960, height: 720 }, inBrowser = browser) {
  const context = await inBrowser.newContext({ viewport });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(`${origin}/${query}`);
  await page.evaluate(() => window.vingurkas.ready);
  return page;
}

async function startGame(page) {
  await page.click('#overlay');
  await page.waitForFunction(() => window.vingurkas.figures.title !== null);
}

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

function assertSamePicture(shot, png, what) {
  assert.deepEqual([shot.width, shot.height], [png.width, png.height], `${what}: size`);
  const indices = Buffer.from(shot.indices, 'base64');
  if (!indices.equals(png.indices)) {
    const first = indices.findIndex((value, i) => value !== png.indices[i]);
    const x = first % png.width;
    const y = Math.floor(first / png.width);
    assert.fail(`${what}: pixel (${x}, ${y}) is ${indices[first]} in the page, ${png.indices[first]} headless`);
  }
  const palette = Buffer.from(shot.palette, 'base64').subarray(0, png.palette.length);
  assert.ok(palette.equals(png.palette), `${what}: the palettes differ`);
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
  test('is titled, waits for a click, then shows the title screen', async (t) => {
    const loadStarted = Date.now();
    const page = await openPage('?start=10:00:00.00');
    assert.equal(await page.title(), 'vingurkas');
    assert.ok(await page.isVisible('#overlay'));
    assert.match(await page.textContent('#overlay-text'), /click to start/);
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

  test('shows the picture as the largest centred 4:3 rectangle, each pixel repeated a whole number of times',
    async () => {
      for (const viewport of [{ width: 1000, height: 500 }, { width: 500, height: 900 }, { width: 1280, height: 960 }]) {
        const page = await openPage('', viewport);
        await startGame(page);
        const box = await page.evaluate(() => {
          const screen = document.getElementById('screen');
          const rect = screen.getBoundingClientRect();
          return { x: rect.x, y: rect.y, width: rect.width, height: rect.height, canvas: [screen.width, screen.height] };
        });
        const fitted = Math.min(viewport.width, (viewport.height * 4) / 3);
        const what = `${viewport.width} x ${viewport.height}`;
        assert.ok(Math.abs(box.width - fitted) < 1, `${what}: width ${box.width}`);
        assert.ok(Math.abs(box.height - (fitted * 3) / 4) < 1, `${what}: height ${box.height}`);
        assert.ok(Math.abs(box.x - (viewport.width - box.width) / 2) < 1, `${what}: centred across`);
        assert.ok(Math.abs(box.y - (viewport.height - box.height) / 2) < 1, `${what}: centred down`);
        // The title screen is 320 x 200: whole repetitions, at least the size shown.
        const [canvasWidth, canvasHeight] = box.canvas;
        assert.equal(canvasWidth % 320, 0, `${what}: canvas width ${canvasWidth}`);
        assert.equal(canvasHeight % 200, 0, `${what}: canvas height ${canvasHeight}`);
        assert.ok(canvasWidth >= Math.round(box.width) && canvasWidth < Math.round(box.width) + 320, what);
        assert.ok(canvasHeight >= Math.round(box.height) && canvasHeight < Math.round(box.height) + 200, what);
        await page.context().close();
      }
    });

  test('goes full screen on request, by Alt+Enter as the window does or by its button, and back', async () => {
    const page = await openPage('?start=10:00:00.00');
    await startGame(page);
    const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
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

  test('reports a key script it cannot read', async () => {
    const page = await openPage(`?keys=${encodeURIComponent('0.5 Enter\n0.7 Bogus')}`);
    await page.click('#overlay');
    await page.waitForFunction(() => /keys:2/.test(document.getElementById('overlay-text').textContent));
    assert.match(await page.textContent('#overlay-text'), /Bogus/);
    await page.context().close();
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

describe('a waiting screen', () => {
  test('leaves the computer nearly idle', async (t) => {
    // A browser of its own, so that only this page's processes are counted.
    const own = await chromium.launchServer({ executablePath: findChromium(), headless: true, args: browserArgs() });
    const quiet = await chromium.connect(own.wsEndpoint());
    // The sound question waits for a key with nothing moving.
    const page = await openPage(`?keys=${encodeURIComponent('start 10:00:00.00\n0.3 Space\n0.6 Enter')}`,
                                undefined, quiet);
    await startGame(page);
    await page.waitForFunction(() => window.vingurkas.status().seconds > 2);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const mainThread = async () => (await cdp.send('Performance.getMetrics')).metrics
      .find((metric) => metric.name === 'TaskDuration').value;
    const cpuBefore = cpuSecondsBelow(own.process().pid);
    const mainBefore = await mainThread();
    const wallBefore = performance.now();
    await page.waitForTimeout(4000);
    const wall = (performance.now() - wallBefore) / 1000;
    const share = (cpuSecondsBelow(own.process().pid) - cpuBefore) / wall;
    const mainShare = ((await mainThread()) - mainBefore) / wall;
    t.diagnostic(`while the sound question waits: the browser's processes use ${(share * 100).toFixed(1)}% of ` +
                 `one core, the page's main thread ${(mainShare * 100).toFixed(1)}%`);
    // A host that spun instead of yielding would keep the page's thread busy all the time.
    assert.ok(mainShare < 0.25, `the page's thread is busy ${(mainShare * 100).toFixed(1)}% of the time`);
    await quiet.close();
    await own.close();
  });
});
