// The page on a phone (touch emulation): the touch buttons beside or below the picture,
// and a game tapped through its dialogue, compared with a headless run of its keys.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { assertSamePicture, boxOf, overlaps, recordedKeys, shotAt, soon, startGame, status, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();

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
        const page = await kit.openPage('?start=10:00:00.00', { viewport, contextOptions: phone });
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
      const computer = await kit.openPage('?start=10:00:00.00');
      await startGame(computer);
      assert.ok(!(await shown(computer)));
      await computer.context().close();
    });

  test('tapped through the dialogue into play, give the pictures a headless run of their keys gives', async () => {
    const page = await kit.openPage('?start=10:00:00.00', { viewport: { width: 800, height: 390 }, contextOptions: phone });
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
      'Enter', 'Right', 'Left', 'Right', 'Enter', 't', 'O', 'n', 'x', 'Backspace', 'a', 'Enter', 'Touch1.1',
      'Touch1.2', 'Enter', '3', '4', 'Enter', '5', '6', '7', 'Enter', 'n', 'n', 'Touch1.1', 'Touch1.2', 'Esc']);
    const headless = await kit.headlessRun(recording, shots.map((shot) => shot.at));
    shots.forEach(({ at, shot }, i) => assertSamePicture(shot, headless.pictures[i], `the picture at ${at} s`));
    // Every shot a screen of its own: the taps moved the game on.
    const distinct = new Set(shots.map(({ shot }) => shot.indices));
    assert.equal(distinct.size, shots.length);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('held, an arrow repeats as a held d-pad arrow does, in the game\'s time, until let go', async () => {
    const page = await kit.openPage('?start=10:00:00.00', { viewport: { width: 800, height: 390 }, contextOptions: phone });
    await page.tap('#overlay');
    await page.waitForFunction(() => window.vingurkas.figures.title !== null);
    await page.tap('.touch button:text-is("Enter")');
    await page.waitForFunction(() => window.vingurkas.status().mode === 12);
    // The speed selector takes the arrows; a finger stays on → until the game has three.
    const cdp = await page.context().newCDPSession(page);
    const right = await boxOf(page, '.touch button[data-hold=right]');
    const point = { x: right.x + right.width / 2, y: right.y + right.height / 2 };
    const from = (await status(page)).keys;
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await page.waitForFunction((count) => window.vingurkas.status().keys >= count + 3, from);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(200);
    const held = (await status(page)).keys - from;
    const lines = (await page.evaluate(() => window.vingurkas.recording())).split('\n').filter(Boolean).slice(-held);
    assert.ok(lines.every((line) => line.endsWith(' Right')), lines.join(', '));
    const times = lines.map((line) => Number(line.split(' ')[0]));
    // Repeat i is due 0.5 s + i times 0.05 s after the touch, and comes at the first look
    // from then on; one missed is not made up for.
    assert.ok(times.slice(1).every((at, i) => at - times[0] >= 0.5 + i * 0.05 - 1e-4), `keys at ${times.join(', ')}`);
    await page.waitForTimeout(300);
    assert.equal((await status(page)).keys, from + held, 'no repeat after the finger left');
    // A tap is one key, as before.
    await page.tap('.touch button[data-hold=left]');
    await page.waitForFunction((count) => window.vingurkas.status().keys === count + 1, from + held);
    await page.waitForTimeout(700);
    assert.deepEqual(recordedKeys(await page.evaluate(() => window.vingurkas.recording())).slice(from + held), ['Left']);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
});
