// What the browser tests share: Debian's Chromium and how it is started, the page on a
// local server, the comparison of the page's picture with a headless run's shot, and
// small ways of looking at the running game.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { chromium } from 'playwright-core';

import { serve } from '../serve.mjs';
import { readIndexedPng } from './indexed_png.mjs';

export function findChromium() {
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
// A name of its own for this computer gives the page a plain-http address that is not
// localhost, where browsers refuse to play sound.
export const kPlainName = 'vingurkas.test';
export function browserArgs() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic', `--host-resolver-rules=MAP ${kPlainName} 127.0.0.1`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function assertSamePicture(shot, png, what) {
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

// Where the built page and the native game are (make web builds both).
const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '..', '..');
export const site = process.env.VINGURKAS_SITE || path.join(repository, 'build-web', 'site');
export const game = process.env.VINGURKAS_BINARY ||
  path.join(repository, 'build-test', 'src', 'app', 'vingurkas');
const run = promisify(execFile);

// What a file of page tests shares: the site on a local server, one Chromium, a scratch
// folder, all set up before its tests and gone after them. `kit.openPage` gives a fresh
// page (its own browser context) with the game loaded, not yet started; `setup` may
// change the context before the page loads (routes, scripts). `kit.headlessRun` plays a
// key script in the native game headless: its shots at the given times and its tones.
export function usePageSite() {
  const kit = {};
  before(async () => {
    for (const needed of [path.join(site, 'index.html'), game]) {
      if (!fs.existsSync(needed)) throw new Error(`${needed} is missing: run make web first`);
    }
    kit.scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vingurkas-web-'));
    kit.server = await serve(site, 0);
    kit.origin = `http://127.0.0.1:${kit.server.address().port}`;
    kit.browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: browserArgs() });
  });
  after(async () => {
    await kit.browser?.close();
    kit.server?.close();
    if (kit.scratch) fs.rmSync(kit.scratch, { recursive: true, force: true });
  });

  kit.openPage = async (query = '', { viewport = { width: 960, height: 720 }, inBrowser = kit.browser,
                                      at = kit.origin, contextOptions = {}, setup = null } = {}) => {
    const context = await inBrowser.newContext({ viewport, ...contextOptions });
    if (setup) await setup(context);
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    await page.goto(`${at}/${query}`);
    if (contextOptions.javaScriptEnabled !== false) await page.evaluate(() => window.vingurkas?.ready);
    return page;
  };

  kit.headlessRun = async (script, times) => {
    const name = `run-${fs.readdirSync(kit.scratch).length}`;
    const keys = path.join(kit.scratch, `${name}.keys`);
    fs.writeFileSync(keys, script);
    const tones = path.join(kit.scratch, `${name}.tones`);
    const shots = times.map((at, i) => ({ at, file: path.join(kit.scratch, `${name}-${i}.png`) }));
    const until = Math.max(...times.map(Number)) + 0.1;
    await run(game, ['--headless', '--keys', keys, '--until', until.toFixed(3), '--tones', tones,
                     ...shots.flatMap((shot) => ['--shot', `${shot.at}=${shot.file}`])]);
    return {
      pictures: shots.map((shot) => readIndexedPng(fs.readFileSync(shot.file))),
      toneLog: fs.readFileSync(tones, 'latin1'),
    };
  };
  return kit;
}

// A process of the native game, killed if it outlives `limitMs`: `exited` gives its
// status and what it printed, `said(pattern)` waits until its standard error matches.
export function startProgram(args, limitMs = 90000) {
  const child = spawn(game, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const killer = setTimeout(() => child.kill('SIGKILL'), limitMs);
  let stdout = '';
  let stderr = '';
  const listeners = new Set();
  child.stdout.on('data', (data) => { stdout += data; });
  child.stderr.on('data', (data) => {
    stderr += data;
    for (const listener of listeners) listener();
  });
  child.said = (pattern) => new Promise((resolve, reject) => {
    const look = () => {
      if (!pattern.test(stderr)) return;
      listeners.delete(look);
      resolve();
    };
    listeners.add(look);
    look();
    child.once('close', () => reject(new Error(`ended without saying ${pattern}: ${stderr}`)));
  });
  child.exited = new Promise((resolve) => child.on('close', (status) => {
    clearTimeout(killer);
    resolve({ status, stdout, stderr });
  }));
  return child;
}

// A relay on a free port, with `args` beside --relay and --listen: its `link` is the
// session's link (its first line), `opened` the address of its page when it serves one
// (--site); `stop()` ends it.
export async function startRelay(args, limitMs = 90000) {
  const relay = startProgram(['--relay', '--listen', '127.0.0.1:0', ...args], limitMs);
  relay.stop = () => relay.kill();
  const lines = readline.createInterface({ input: relay.stdout });
  await Promise.race([
    new Promise((resolve) => lines.on('line', (line) => {
      const join = /^join (ws:\/\/\S+)$/.exec(line);
      const open = /^open (http:\/\/\S+)$/.exec(line);
      if (join) relay.link = join[1];
      if (open) relay.opened = open[1];
      if (relay.link && (relay.opened || !args.includes('--site'))) resolve();
    })),
    relay.exited.then(({ stderr }) => { throw new Error(`the relay did not start: ${stderr}`); }),
  ]);
  return relay;
}

export async function startGame(page, how = 'click') {
  if (how === 'click') await page.click('#overlay');
  else await page.keyboard.press(how);
  await page.waitForFunction(() => window.vingurkas.figures.title !== null);
}

export const overlayText = (page) => page.textContent('#overlay-text');

// Where an element is on the page, or null when it is not shown.
export const boxOf = (page, selector) => page.evaluate((which) => {
  const element = document.querySelector(which);
  const rect = element?.getBoundingClientRect();
  return rect && rect.width > 0 ? { x: rect.x, y: rect.y, width: rect.width, height: rect.height } : null;
}, selector);

export const overlaps = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
  a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;

export const status = (page) => page.evaluate(() => window.vingurkas.status());

export async function waitForMode(page, mode) {
  await page.waitForFunction((wanted) => window.vingurkas.status()?.mode === wanted, mode);
}

// The page's picture at `seconds` of virtual time.
export const shotAt = (page, seconds) => page.evaluate((at) => window.vingurkas.shotAt(at), seconds);

// A moment a little ahead of the game, written as a key script writes seconds.
export async function soon(page, ahead = 0.3) {
  return ((await status(page)).seconds + ahead).toFixed(3);
}

// The keys of a recording in order, by their script names; "text" becomes its characters.
export function recordedKeys(recording) {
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
