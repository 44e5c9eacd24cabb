// A page's seat across a reload of its tab, and a seat offered to a page that asked for
// one and was made a watcher.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { startRelay, usePageSite } from './browser_kit.mjs';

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
});
