// The page's gamepads (a stand-in for navigator.getGamepads): the window's keys, each
// gamepad its own two, a held d-pad arrow repeating in the game's time.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { assertSamePicture, recordedKeys, shotAt, soon, startGame, status, usePageSite, waitForMode } from './browser_kit.mjs';

const kit = usePageSite();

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
    const page = await kit.openPage('?start=10:00:00.00', { setup: standIn });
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
      [0, 0, ['Pad1A']], [0, 1, ['Pad1B']], [1, 0, ['Pad2A']], [1, 1, ['Pad2B']], [2, 0, ['Pad3A']], [2, 1, ['Pad3B']],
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
    assert.deepEqual(await press(5, 0, true), ['Pad2A'], 'the freed number, and its keys');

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
    const headless = await kit.headlessRun(recording, [after]);
    assertSamePicture(shot, headless.pictures[0], `the recording replayed headless, at ${after} s`);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});
