// A page's seat across a reload of its tab, a seat offered to a page that asked for one
// and was made a watcher, and a page's link once its session is over.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { startProgram, startRelay, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();

const seatIs = (page, seat) => page.waitForFunction((wanted) => window.vingurkas.online.state.seat === wanted, seat)
  .catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await page.evaluate(() => window.vingurkas.online.state))}`);
  });

async function joinAsSeat(page, seat) {
  await page.click('#overlay');
  await seatIs(page, seat);
}

// A relay of two seats, each taken by a page.
async function twoSeats() {
  const relay = await startRelay(['--seats', '2', '--start', '10:00:00.00']);
  const address = `#join=${encodeURIComponent(relay.link)}`;
  const pages = [];
  for (const seat of [1, 2]) {
    pages.push(await kit.openPage(address));
    await joinAsSeat(pages[seat - 1], seat);
  }
  return { relay, address, pages };
}

describe('a page online', () => {
  test('reloaded, has its own seat back, and a copy of its tab does not take it', async () => {
    const { relay, pages: [first, second] } = await twoSeats();
    // The reload asks first, as it loses the game here.
    first.on('dialog', (dialog) => dialog.accept());
    await first.reload();
    await first.evaluate(() => window.vingurkas.ready);
    await joinAsSeat(first, 1);
    await relay.said(/seat 1 \S+ rejoined/);
    // A copy of the tab starts with a copy of its storage: it asks as a newcomer, and
    // there is no seat for one.
    const storage = await first.evaluate(() => Object.entries(sessionStorage));
    const copy = await first.context().newPage();
    copy.errors = [];
    copy.on('pageerror', (error) => copy.errors.push(error.message));
    await copy.addInitScript((entries) => {
      for (const [name, value] of entries) sessionStorage.setItem(name, value);
    }, storage);
    await copy.goto(first.url());
    await copy.evaluate(() => window.vingurkas.ready);
    await joinAsSeat(copy, 0);
    assert.equal(await first.evaluate(() => window.vingurkas.online.state.seat), 1);
    for (const page of [first, second, copy]) assert.deepEqual(page.errors, []);
    await first.context().close();
    await second.context().close();
    relay.stop();
  });

  test('that asked for a seat and watches is offered the first seat whose player has gone, and takes it',
    async () => {
      const { relay, address, pages: [leaving, staying] } = await twoSeats();
      const late = await kit.openPage(address);
      await joinAsSeat(late, 0);
      assert.ok(!(await late.isVisible('#take-seat')), 'no seat is free yet');
      await leaving.context().close();
      // Away, seat 1 is held for its player through the grace; then it is free.
      await late.waitForFunction(() => window.vingurkas.online.state.roster?.seats[0] === 'gone');
      assert.equal(await late.textContent('#take-seat'), 'Seat 1 is free: play in it');
      await late.click('#take-seat');
      await seatIs(late, 1);
      assert.ok(!(await late.isVisible('#take-seat')));
      // A page that asked to watch is offered nothing.
      const watcher = await kit.openPage(`#watch=${encodeURIComponent(relay.link)}`);
      await joinAsSeat(watcher, 0);
      await staying.context().close();
      await watcher.waitForFunction(() => window.vingurkas.online.state.roster?.seats[1] === 'gone');
      assert.ok(!(await watcher.isVisible('#take-seat')));
      for (const page of [late, staying, watcher]) assert.deepEqual(page.errors, []);
      await late.context().close();
      await watcher.context().close();
      relay.stop();
    });

  test('whose session is over does not open its link again', async () => {
    const relay = await startRelay(['--seats', '1', '--start', '10:00:00.00']);
    // Every link the page opens, counted.
    const page = await kit.openPage(`#watch=${encodeURIComponent(relay.link)}`, {
      setup: (context) => context.addInitScript(() => {
        const Opened = window.WebSocket;
        window.linksOpened = 0;
        window.WebSocket = class extends Opened {
          constructor(...args) {
            super(...args);
            window.linksOpened += 1;
          }
        };
      }),
    });
    await page.click('#overlay');
    await page.waitForFunction(() => window.vingurkas.online.state.connected);
    // The one seat plays three seconds and stops: the relay tells the watcher the session
    // is over and ends.
    const keys = path.join(kit.scratch, 'over.keys');
    fs.writeFileSync(keys, '1 Space\n');
    const seat = startProgram(['--headless', '--join', relay.link, '--keys', keys, '--until', '3']);
    assert.equal((await seat.exited).status, 0);
    assert.equal((await relay.exited).status, 0);
    await page.waitForFunction(() => /the session is over/.test(document.getElementById('online-seat').textContent));
    // Past the first retry, with room to spare.
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.linksOpened), 1);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});
