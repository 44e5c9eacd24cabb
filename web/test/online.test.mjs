// The page online: a phone's page seat (touch emulation), a native headless seat and a
// native headless watcher in one relay's session. The phone plays the whole dialogue into
// play by taps. Every peer runs the whole program on the session's one log, so their
// pictures at the same virtual times are the same bytes, and so are those of a headless
// replay of the relay's recording. The page's link is cut mid-match and comes back on its
// own.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { chromium } from 'playwright-core';

import { serve } from '../serve.mjs';
import { assertSamePicture, browserArgs, findChromium, startProgram, startRelay as startRelayOf } from './browser_kit.mjs';
import { readIndexedPng } from './indexed_png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, '..', '..');
const site = process.env.VINGURKAS_SITE || path.join(repository, 'build-web', 'site');
const game = process.env.VINGURKAS_BINARY || path.join(repository, 'build-test', 'src', 'app', 'vingurkas');
const run = promisify(execFile);
// Every process of a test ends within this, whatever happens.
const kProcessLimitMs = 90000;

let server;
let browser;
let origin;
let scratch;
const processes = [];

before(async () => {
  for (const needed of [path.join(site, 'index.html'), game]) {
    if (!fs.existsSync(needed)) throw new Error(`${needed} is missing: run make web first`);
  }
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vingurkas-online-'));
  server = await serve(site, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: browserArgs() });
});

after(async () => {
  for (const child of processes) if (child.exitCode === null) child.kill('SIGKILL');
  await browser?.close();
  server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// A process of the game, ended with the test's processes.
function start(args) {
  const child = startProgram(args, kProcessLimitMs);
  processes.push(child);
  return child;
}

async function startRelay(args) {
  const relay = await startRelayOf(args, kProcessLimitMs);
  processes.push(relay);
  return relay;
}

const file = (name) => path.join(scratch, name);
const shotArgs = (name, times) => times.flatMap((at, i) => ['--shot', `${at}=${file(`${name}-${i}.png`)}`]);
const shotsOf = (name, times) => times.map((at, i) => readIndexedPng(fs.readFileSync(file(`${name}-${i}.png`))));

async function openPage(address, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 }, ...contextOptions });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(`${origin}/${address}`);
  await page.evaluate(() => window.vingurkas.ready);
  return page;
}

const status = (page) => page.evaluate(() => window.vingurkas.status());
const onlineState = (page) => page.evaluate(() => window.vingurkas.online.state);

// A phone, held sideways.
const kPhone = { viewport: { width: 800, height: 390 }, hasTouch: true, isMobile: true };

// The dialogue into a match, tapped by the phone's player as the screens come: the title,
// the speed, sound, three names through the name field, the first player's steering by
// the two steering buttons and the others' by digits, the score to pass, two noes.
async function tapDialogue(page) {
  await page.waitForFunction(() => window.vingurkas.status()?.width === 320);
  const tap = async (label) => {
    await page.tap(`.touch button:text-is("${label}")`);
    await page.waitForTimeout(250);
  };
  const name = async (text) => {
    await page.tap('#touch-name');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await page.waitForTimeout(250);
  };
  for (const label of ['Enter', 'Enter', 't']) await tap(label);
  await name('Jonas');
  await tap('1');
  await tap('2');
  await name('Ona');
  await tap('3');
  await tap('4');
  await name('Petras');
  for (const label of ['5', '6', '5', 'Enter', 'n', 'n']) await tap(label);
}

// The steering buttons, by the digits they show.
const steer = (page, which) => page.tap(`#touch-steer button:text-is("${which}")`);

describe('the page online', () => {
  test('a browser seat, a native seat and a watcher see one game, the one the relay recorded; ' +
       'a dropped link comes back', async (t) => {
    const record = file('session.keys');
    const relay = await startRelay(['--seats', '2', '--wait', '--start', '10:00:00.00', '--record', record]);
    // The native seat steers the other two runners in play; its keys come in whatever
    // the page is at then.
    fs.writeFileSync(file('seat.keys'), '14.0 3\n14.5 5\n15.2 4\n16.0 6\n');
    const times = ['1.500', '6.000', '12.000', '15.000', '17.500', '19.000'];
    const until = '19.500';

    // The native seat joins first and takes seat 1; the phone is seat 2.
    const seat = start(['--headless', '--join', relay.link, '--keys', file('seat.keys'), '--until', until,
                        ...shotArgs('seat', times)]);
    await relay.said(/joined/);
    const loadStarted = Date.now();
    const page = await openPage(`#join=${encodeURIComponent(relay.link)}`, kPhone);
    const shots = times.map((at) => page.evaluate((s) => window.vingurkas.shotAt(s), at));
    await page.tap('#overlay');
    await page.waitForFunction(() => window.vingurkas.online.state.seat !== null);
    t.diagnostic(`page load to joined: ${Date.now() - loadStarted} ms`);
    const watcher = start(['--headless', '--watch', relay.link, '--until', until, ...shotArgs('watcher', times)]);
    assert.deepEqual(await onlineState(page).then(({ seat: s, seats }) => [s, seats]), [2, 2]);
    // The link for the others is this page's, joining the same session.
    assert.equal(await page.inputValue('#join-link'), `${origin}/#join=${encodeURIComponent(relay.link)}`);
    // Seat 2's steering buttons type keys of their own, not seat 1's.
    assert.deepEqual(await page.$$eval('#touch-steer button', (buttons) => buttons.map((b) => b.ariaLabel)),
                     ['steering key 1 (Touch2.1)', 'steering key 2 (Touch2.2)']);
    // Beside the picture: who is connected, as it changes.
    const roster = (seats, watchers) => page.waitForFunction(([s, w]) => {
      const shown = window.vingurkas.online.state.roster;
      return shown?.watchers === w && shown.seats.join() === s.join();
    }, [seats, watchers]).then(() => page.locator('#online-roster li').allTextContents());
    assert.deepEqual(await roster(['playing', 'playing'], 1),
                     ['Seat 1: playing', 'Seat 2 (you): playing', 'Watching: 1 watcher']);

    await tapDialogue(page);
    t.diagnostic(`the dialogue tapped into play by ${(await status(page)).seconds.toFixed(1)} s of game time`);
    // Mid-match the page's link drops, as a phone's does when it sleeps; it comes back
    // to its seat by itself and plays on.
    await page.waitForFunction(() => window.vingurkas.status().seconds > 13);
    await page.evaluate(() => window.vingurkas.online.drop());
    await page.waitForFunction(() => window.vingurkas.online.state.rejoins === 1 &&
                                     window.vingurkas.online.state.connected);
    for (const which of ['1', '2', '1']) {
      await steer(page, which);
      await page.waitForTimeout(400);
    }
    const pictures = await Promise.all(shots);
    for (const [name, child] of [['seat', seat], ['watcher', watcher]]) {
      const { status: code, stdout, stderr } = await child.exited;
      assert.equal(code, 0, `the ${name}: ${stderr}`);
      assert.match(stdout, /^stopped at 19\.5/m, `the ${name}`);
    }
    assert.equal((await onlineState(page)).seat, 2, 'the page came back to its own seat');
    assert.deepEqual(await roster(['finished', 'playing'], 0), ['Seat 1: finished', 'Seat 2 (you): playing', 'No watchers']);
    const recording = await page.evaluate(() => window.vingurkas.recording());
    // A phone's screen keeps the sharing behind its Link button.
    await page.tap('#share-open');
    await page.tap('#share-match');
    const shared = await page.getAttribute('#share-link-a', 'href');
    await page.context().close();
    const ended = await relay.exited;
    assert.equal(ended.status, 0, ended.stderr);
    assert.match(ended.stdout, /session ended at/);

    // The relay's recording holds the page's keys and the native seat's, and replays
    // headless to the pictures every peer saw.
    const script = fs.readFileSync(record, 'utf8');
    assert.match(script, /^start 10:00:00\.00\n/);
    // The phone's taps are in it, its steering as seat 2's keys.
    const keys = script.split('\n').slice(1).flatMap((line) => line.split(' ').slice(1));
    assert.deepEqual(keys.filter((key) => key.startsWith('Touch') || ['Up', 'Down', 'PgUp', 'PgDn'].includes(key)),
                     ['Touch2.1', 'Touch2.2', 'Touch2.1', 'Touch2.2', 'Touch2.1']);
    assert.equal(recording.split('\n').filter((l) => l && Number(l.split(' ')[0]) < 19).join('\n'),
                 script.split('\n').filter((l) => l && Number(l.split(' ')[0]) < 19).join('\n'),
                 'the page\'s recording is the session\'s');
    await run(game, ['--headless', '--keys', record, '--until', until, ...shotArgs('replay', times)]);
    const replay = shotsOf('replay', times);
    const seatShots = shotsOf('seat', times);
    const watcherShots = shotsOf('watcher', times);
    times.forEach((at, i) => {
      assertSamePicture(pictures[i], replay[i], `the page at ${at} s`);
      assert.ok(seatShots[i].indices.equals(replay[i].indices), `the native seat at ${at} s`);
      assert.ok(watcherShots[i].indices.equals(replay[i].indices), `the watcher at ${at} s`);
    });
    // The page's shared link, opened in a fresh page, replays the match to the same pictures.
    const sharedPage = await openPage(shared.slice(origin.length + 1));
    const sharedShots = times.map((at) => sharedPage.evaluate((s) => window.vingurkas.shotAt(s), at));
    await sharedPage.click('#overlay');
    (await Promise.all(sharedShots)).forEach((shot, i) => assertSamePicture(shot, replay[i], `shared, at ${times[i]} s`));
    assert.deepEqual(sharedPage.errors, []);
    await sharedPage.context().close();
    // The match was on: the pictures after the dialogue differ from one another.
    assert.ok(!replay[3].indices.equals(replay[5].indices), 'play moved on');
    assert.deepEqual(page.errors, []);
  });
});
