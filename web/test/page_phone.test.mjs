// The page on a phone's screen (a Pixel 7's size, either way up): what a phone's player
// must reach with a finger, before the game and while it runs, and the buttons a page
// shows only when they do something.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { startRelay, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();
const kPortrait = { width: 412, height: 839 };
const kLandscape = { width: 839, height: 412 };
const phone = (viewport) => ({ viewport, contextOptions: { hasTouch: true, isMobile: true, deviceScaleFactor: 2.625 } });

// Whether a finger can press the element now: all of it on the screen and nothing over
// its middle.
const underFinger = (page, selector) => page.evaluate((which) => {
  const element = document.querySelector(which);
  const box = element.getBoundingClientRect();
  if (box.width === 0 || box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) return false;
  const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
  return element === hit || element.contains(hit);
}, selector);

async function assertReachable(page, what) {
  assert.ok(await underFinger(page, '#share-open'), `${what}: the button that opens the link`);
  await page.tap('#share-open');
  for (const selector of ['#join-link', '#join-qr', '#copy-join', '#share-match']) {
    await page.locator(selector).scrollIntoViewIfNeeded();
    assert.ok(await underFinger(page, selector), `${what}: ${selector}`);
  }
}

describe('on a phone', () => {
  test('the link for the others, its QR code and the match to share are in reach before and during the game',
    async () => {
      for (const [name, viewport] of [['portrait', kPortrait], ['landscape', kLandscape]]) {
        const relay = await startRelay(['--seats', '1', '--start', '10:00:00.00']);
        const page = await kit.openPage(`#join=${encodeURIComponent(relay.link)}`, phone(viewport));
        await assertReachable(page, `${name}, before the game`);
        await page.tap('#share-close');
        assert.ok(!(await page.isVisible('#join-qr')), `${name}: closed again`);
        await page.tap('#overlay');
        await page.waitForFunction(() => window.vingurkas.figures.title !== null);
        await page.tap('#touch-keys button:text-is("Enter")');
        await page.waitForFunction(() => window.vingurkas.status().keys >= 1);
        await assertReachable(page, `${name}, in the game`);
        await page.tap('#share-match');
        assert.ok(await underFinger(page, '#share-link-a'), `${name}: the shared link`);
        await page.tap('#share-close');
        // Back to the game: its buttons are the finger's again.
        assert.ok(await underFinger(page, '#touch-steer button'), `${name}: the steering buttons`);
        assert.deepEqual(page.errors, []);
        await page.context().close();
        relay.stop();
      }
    });

  test('Enter in the name field gives the keys back to the game, and the phone\'s keyboard goes', async () => {
    const page = await kit.openPage('?start=10:00:00.00', phone(kPortrait));
    await page.tap('#overlay');
    await page.waitForFunction(() => window.vingurkas.figures.title !== null);
    await page.tap('#touch-name');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'touch-name');
    await page.keyboard.type('Jo');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vingurkas.status().keys >= 3);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'touch-name');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('a page that only watches shows no buttons to steer or type with', async () => {
    const relay = await startRelay(['--seats', '1', '--start', '10:00:00.00']);
    // The one seat is a page on a computer, kept at the game's pace.
    const seat = await kit.openPage(`#join=${encodeURIComponent(relay.link)}`);
    await seat.click('#overlay');
    await seat.waitForFunction(() => window.vingurkas.online.state.seat === 1);
    // Asked to watch, and asked for a seat where every seat is taken.
    for (const role of ['watch', 'join']) {
      const page = await kit.openPage(`#${role}=${encodeURIComponent(relay.link)}`, phone(kPortrait));
      await page.tap('#overlay');
      await page.waitForFunction(() => window.vingurkas.online.state.seat === 0);
      assert.equal(await page.textContent('#online-seat'), 'Watching (1 seat)', role);
      await page.tap('#screen');
      assert.ok(!(await page.isVisible('#touch-steer')), `${role}: steering buttons`);
      assert.ok(!(await page.isVisible('#touch-keys')), `${role}: keys`);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
    await seat.context().close();
    relay.stop();
  });
});
