// What the page costs the computer, measured, not judged: the CPU time of all the
// browser's processes (from /proc) and of the page's main thread (CDP's TaskDuration) over
// a few seconds on screens that wait for a key and in play, alone and as an online seat;
// the time from the page's load to its seat in a session on this computer; and from a key
// press to the picture it changes (the score entry, whose picture changes only at a key),
// alone and as an online seat at an input delay of 60 ms.
//
//   node web/bench/page_cpu.mjs [SECONDS]      (after make web; Linux only)
//
// Figures vary with the machine and its load; the tests count deterministic things
// instead (web/test/page_idle.test.mjs).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { chromium } from 'playwright-core';

import { serve } from '../serve.mjs';
import { browserArgs, findChromium, game, site } from '../test/browser_kit.mjs';

const seconds = Number(process.argv[2] ?? 3);
const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// CPU time of a process and all its descendants, in seconds.
function cpuSecondsBelow(root) {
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

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vingurkas-cpu-'));
const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
// A browser of its own, so that only this page's processes are counted.
const own = await chromium.launchServer({ executablePath: findChromium(), headless: true, args: browserArgs() });
const browser = await chromium.connect(own.wsEndpoint());
const children = [];

function startGame(args) {
  const child = spawn(game, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  return child;
}

async function measure(page, what) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const mainThread = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((metric) => metric.name === 'TaskDuration').value;
  const status = () => page.evaluate(() => window.vingurkas.status());
  const before = { status: await status(), cpu: cpuSecondsBelow(own.process().pid), main: await mainThread(),
                   wall: performance.now() };
  await page.waitForTimeout(seconds * 1000);
  const wall = (performance.now() - before.wall) / 1000;
  const share = (cpuSecondsBelow(own.process().pid) - before.cpu) / wall;
  const mainShare = ((await mainThread()) - before.main) / wall;
  const after = await status();
  console.log(`${what}: the browser's processes ${(share * 100).toFixed(1)}% of one core, the page's main thread ` +
              `${(mainShare * 100).toFixed(1)}%; in ${wall.toFixed(1)} s, ${after.pictures - before.status.pictures} ` +
              `pictures, ${after.syncs - before.status.syncs} sync points, ${after.waits - before.status.waits} waits`);
}

// Presses Right at the score entry `count` times, a while apart, and gives the time from
// each keydown (its event's own stamp) to the first picture the page showed after it.
async function keyToPicture(page, what, count = 15) {
  const cdp = await page.context().newCDPSession(page);
  await page.evaluate(() => {
    window.keyDownAt = null;
    document.addEventListener('keydown', (event) => { window.keyDownAt = event.timeStamp; }, { capture: true });
  });
  const times = [];
  for (let i = 0; i < count; i += 1) {
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', code: 'ArrowRight', key: 'ArrowRight', windowsVirtualKeyCode: 39 });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code: 'ArrowRight', key: 'ArrowRight', windowsVirtualKeyCode: 39 });
    const handle = await page.waitForFunction(() => window.keyDownAt !== null &&
      window.vingurkas.figures.picture > window.keyDownAt && window.vingurkas.figures.picture - window.keyDownAt);
    times.push(await handle.jsonValue());
    await page.evaluate(() => { window.keyDownAt = null; });
    await page.waitForTimeout(250);
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(1);
  console.log(`${what}: key to picture min ${at(0)} / median ${at(0.5)} / max ${at(1)} ms of ${count} presses`);
}

async function openPage(address) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  await page.goto(`${origin}/${address}`);
  await page.evaluate(() => window.vingurkas.ready);
  return page;
}

const toSound = ['start 10:00:00.00', '0.3 Space', '0.6 Enter'];
const toScore = [...toSound, '1.0 n', '1.3 "Jonas" Enter', '1.5 q', '1.6 a', '1.8 "Ona" Enter', '2.0 w', '2.1 s',
                 '2.3 "Petras" Enter', '2.5 e', '2.6 d'];
const toPlay = [...toScore, '2.9 5', '3.1 Enter', '3.4 n', '3.7 n'];

try {
  // Alone, from a key script in the address.
  for (const [what, keys, atLeast] of [['alone, the sound question', toSound, 4], ['alone, the score entry', toScore, 4],
                                       ['alone, in play', toPlay, 6]]) {
    const page = await openPage(`?keys=${encodeURIComponent(keys.join('\n'))}`);
    await page.click('#overlay');
    await page.waitForFunction((t) => window.vingurkas.status()?.seconds > t, atLeast);
    await measure(page, what);
    if (keys === toScore) await keyToPicture(page, what);
    await page.context().close();
  }

  // As seat 2 of a session: a native headless seat 1 types the dialogue into play, and
  // answers the sound question 8 s late, so that the page first waits there.
  const seatKeys = path.join(scratch, 'seat.keys');
  const answerLate = (line) => line.replace(/^(\S+)/, (t) => (Number(t) + 8).toFixed(1));
  fs.writeFileSync(seatKeys, [...toSound.slice(1), ...toPlay.slice(toSound.length).map(answerLate)].join('\n'));
  const relay = startGame(['--relay', '--listen', '127.0.0.1:0', '--seats', '2', '--wait', '--start', '10:00:00.00']);
  const [first] = await new Promise((resolve) => readline.createInterface({ input: relay.stdout })
    .once('line', (line) => resolve([line])));
  const link = /^join (\S+)$/.exec(first)[1];
  startGame(['--headless', '--join', link, '--keys', seatKeys, '--until', '40']);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const loadStarted = performance.now();
  const page = await openPage(`#join=${encodeURIComponent(link)}`);
  await page.click('#overlay');
  await page.waitForFunction(() => window.vingurkas.online.state.seat !== null);
  console.log(`page load to joined, on loopback: ${(performance.now() - loadStarted).toFixed(0)} ms`);
  await page.waitForFunction(() => window.vingurkas.status()?.seconds > 4);
  await measure(page, 'seat 2, the sound question (seat 1 has not answered)');
  await page.waitForFunction(() => window.vingurkas.status()?.seconds > 14);
  await measure(page, 'seat 2, in play');
  await page.context().close();

  // As seat 2 at the score entry, with seat 1 typing only the dialogue up to it.
  const scoreKeys = path.join(scratch, 'score.keys');
  fs.writeFileSync(scoreKeys, toScore.slice(1).join('\n'));
  const delayed = startGame(['--relay', '--listen', '127.0.0.1:0', '--seats', '2', '--wait', '--delay', '60',
                             '--start', '10:00:00.00']);
  const [line] = await new Promise((resolve) => readline.createInterface({ input: delayed.stdout })
    .once('line', (text) => resolve([text])));
  const delayedLink = /^join (\S+)$/.exec(line)[1];
  startGame(['--headless', '--join', delayedLink, '--keys', scoreKeys, '--until', '120']);
  const scorePage = await openPage(`#join=${encodeURIComponent(delayedLink)}`);
  await scorePage.click('#overlay');
  await scorePage.waitForFunction(() => window.vingurkas.status()?.seconds > 4);
  await keyToPicture(scorePage, 'seat 2 online at D = 60 ms, the score entry');
  await scorePage.context().close();
} finally {
  for (const child of children) child.kill('SIGKILL');
  await browser.close();
  await own.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
