// The page's keys and its recording: real key presses give the keys the window gives,
// and a key script in the address plays as a headless run of it does; pictures compared
// byte for byte.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { assertSamePicture, recordedKeys, shotAt, soon, startGame, status, usePageSite, waitForMode } from './browser_kit.mjs';

const kit = usePageSite();

describe('real key presses', () => {
  test('play the title and the speed selector as a headless run of their recording does', async () => {
    const page = await kit.openPage('?start=10:00:00.00');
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
    const headless = await kit.headlessRun(recording, [inSelector, afterEnter]);
    assertSamePicture(selectorShot, headless.pictures[0], `the speed selector at ${inSelector} s`);
    assertSamePicture(questionShot, headless.pictures[1], `after Enter at ${afterEnter} s`);
    // Enter took the game on: the two pictures are not the same screen.
    assert.ok(!Buffer.from(selectorShot.indices, 'base64').equals(Buffer.from(questionShot.indices, 'base64')));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('end the program with Esc in the speed selector, and the page says so', async () => {
    const page = await kit.openPage('?start=10:00:00.00');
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
    const page = await kit.openPage('?start=10:00:00.00');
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

  test('name each modifier and answer bit as the program means it', async () => {
    const page = await kit.openPage('?start=10:00:00.00');
    await startGame(page);
    await page.keyboard.press('Space');
    await waitForMode(page, 12);
    // The page's own modules, as its keyboard and touch buttons use them.
    const type = (modifiers, code, key, text) => page.evaluate(async ([names, ...fields]) => {
      const { kModifier } = await import('./game_constants.js');
      const { typeKey } = await import('./keyboard.js');
      return typeKey(...fields, names.reduce((bits, name) => bits | kModifier[name], 0));
    }, [modifiers, code, key, text]);
    const answer = (result) => page.evaluate(async (bits) => {
      const { kKeyResult } = await import('./game_constants.js');
      return Object.keys(kKeyResult).filter((name) => bits & kKeyResult[name]);
    }, result);
    const cases = [
      [[], 'Tab', 'Tab', '', ['Tab'], ['taken']],
      [['shift'], 'Tab', 'Tab', '', ['Shift+Tab'], ['taken']],
      [['ctrl'], 'PageUp', 'PageUp', '', ['Ctrl+PgUp'], ['taken']],
      [['alt'], 'KeyX', 'x', '', ['Alt+X'], ['taken']],
      // AltGr cancels the Alt and the Ctrl a system reports with it.
      [['alt', 'altGraph'], 'KeyX', 'x', '', [], []],
      [['ctrl', 'alt', 'altGraph'], 'KeyQ', '@', '@', ['@'], ['taken']],
      // With the system's key the character is not the game's.
      [['meta'], 'KeyA', 'a', 'a', [], []],
      [['alt'], 'Enter', 'Enter', '', [], ['taken', 'fullScreen']],
    ];
    for (const [modifiers, code, key, text, keys, bits] of cases) {
      const what = `${modifiers.join('+')}+${code}`;
      const before = (await status(page)).keys;
      assert.deepEqual(await answer(await type(modifiers, code, key, text)), bits, `${what}: the answer`);
      if (keys.length > 0) {
        await page.waitForFunction((count) => window.vingurkas.status().keys >= count, before + keys.length);
      }
      assert.deepEqual(recordedKeys(await page.evaluate(() => window.vingurkas.recording())).slice(before), keys, what);
    }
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
      const page = await kit.openPage(`#keys=${encodeURIComponent(keys)}`);
      const shots = times.map((at) => shotAt(page, at));
      await startGame(page);
      const pictures = await Promise.all(shots);
      const recording = await page.evaluate(() => window.vingurkas.recording());
      assert.deepEqual(page.errors, []);
      await page.context().close();
      return { pictures, recording };
    };
    const first = await play(script);
    const headless = await kit.headlessRun(script, times);
    first.pictures.forEach((shot, i) => assertSamePicture(shot, headless.pictures[i], `the picture at ${times[i]} s`));
    const again = await play(first.recording);
    again.pictures.forEach((shot, i) => assertSamePicture(shot, headless.pictures[i], `replayed, at ${times[i]} s`));
  });

  test('refuses a shot after the program\'s end when the program ends', async () => {
    const page = await kit.openPage(`#keys=${encodeURIComponent('start 10:00:00.00\n0.5 Space\n1.0 Esc')}`);
    const late = page.evaluate(() => window.vingurkas.shotAt('50').then(() => 'taken', (error) => error.message));
    const due = shotAt(page, '0.8');
    await startGame(page);
    assert.match(await late, /the run was over at 1\.0/);
    assert.equal((await due).width, 640, 'a shot before the end is taken');
    await page.context().close();
  });
});
