// The page's sound: said missing before the sound question when it cannot be played,
// and, played, the same tones as a headless run of the same keys, each heard for its length,
// at an address the browser trusts (through an AudioWorklet) and at one it does not, such
// as a LAN's plain http (through buffers any page may play).
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { assertSamePicture, kPlainName, shotAt, startGame, status, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();

describe('the page', () => {
  test('says before the sound question when it cannot play sound, and only then',
    async () => {
      // A browser with no Web Audio at all.
      const noSound = await kit.openPage('?start=10:00:00.00', {
        setup: (context) => context.addInitScript(() => { delete window.AudioContext; delete window.webkitAudioContext; }),
      });
      assert.match(await noSound.textContent('#notices'), /No sound here: this browser cannot play/);
      assert.ok(await noSound.isVisible('#notices'));
      await startGame(noSound);
      assert.equal((await status(noSound)).sound, false);
      await noSound.context().close();

      // A browser that finds no sound device says so at the click, and plays on at a key.
      const noDevice = await kit.openPage('?start=10:00:00.00', {
        setup: (context) => context.addInitScript(() => {
          window.AudioContext = class { constructor() { throw new Error('no sound device'); } };
        }),
      });
      assert.equal(await noDevice.textContent('#notices'), '');
      await noDevice.click('#overlay');
      await noDevice.waitForFunction(() => /no sound/.test(document.getElementById('overlay-text').textContent));
      assert.match(await noDevice.textContent('#notices'), /no sound device/);
      assert.equal(await status(noDevice), null, 'the game waits until the player has read it');
      await startGame(noDevice, 'Enter');
      assert.equal((await status(noDevice)).sound, false);
      await noDevice.context().close();

      // A phone plays with the touch buttons, a plain http address with buffers: nothing
      // to warn about.
      const plain = `http://${kPlainName}:${kit.server.address().port}`;
      for (const [contextOptions, at] of [[{ hasTouch: true, isMobile: true }, undefined], [{}, undefined], [{}, plain]]) {
        const other = await kit.openPage('', { contextOptions, at });
        assert.equal(await other.textContent('#notices'), '');
        await other.context().close();
      }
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
    // The quit box: no tone comes after it, so the tone log is complete.
    '9.6 Esc',
  ].join('\n');
  const times = ['1.000', '2.600', '5.100', '7.500', '9.500'];

  for (const [where, sink] of [['localhost', 'worklet'], ['a plain http address', 'buffers']]) {
    test(`plays as a headless run does: the same pictures and the same tones, at ${where}`, async (t) => {
      const origin = sink === 'worklet' ? kit.origin : `http://${kPlainName}:${kit.server.address().port}`;
      const page = await kit.openPage(`?keys=${encodeURIComponent(script)}`, { at: origin });
      const shots = times.map((at) => shotAt(page, at));
      const inTheQuitBox = shotAt(page, '9.800');
      await startGame(page);
      assert.equal((await status(page)).sound, true, 'sound plays');
      const pictures = await Promise.all(shots);
      const headless = await kit.headlessRun(`${script}\n`, times);
      pictures.forEach((shot, i) => assertSamePicture(shot, headless.pictures[i], `the picture at ${times[i]} s`));

      const last = Number(times[times.length - 1]);
      const before = (log) => log.split('\n').filter((line) => line && Number(line.split(' ')[0]) < last);
      const pageTones = before(await page.evaluate(() => window.vingurkas.toneLog()));
      assert.ok(pageTones.length >= 3, `the jingle's tones: ${pageTones.length}`);
      assert.deepEqual(pageTones, before(headless.toneLog));
      // Every tone heard for its length: the frames that reached the sound device add up to
      // about the tones' lengths (each a whole number of 2048-unit periods). About: each tone
      // fades out after its end. Where the page lagged, the game says what of the tones its
      // sound left out to keep up with wall time, or held while it fell behind.
      // The count is read in the quit box, once the device has told of every sample sent:
      // the worklet counts on the sound's own thread, a little after the page.
      await inTheQuitBox;
      await page.waitForFunction(() => {
        const { sent, placed, late } = window.vingurkas.audio;
        return placed + late === sent;
      });
      const audio = await page.evaluate(() => window.vingurkas.audio);
      assert.equal(audio.sink, sink);
      const heardSeconds = (await page.evaluate(() => window.vingurkas.toneLog())).split('\n').filter(Boolean)
        .reduce((sum, line) => sum + (Number(line.split(' ')[2]) * 2048) / 1193180, 0);
      const { toneFramesSkipped: skipped, toneFramesHeld: held } = await status(page);
      const logged = heardSeconds * audio.sampleRate;
      const expected = logged - skipped + held;
      t.diagnostic(`sound: ${audio.placed} frames placed for ${expected.toFixed(0)} frames of tones ` +
                   `(${logged.toFixed(0)} logged, ${skipped} left out and ${held} held while the page lagged), ` +
                   `${audio.late} arrived too late`);
      assert.ok(skipped < logged / 2, `${skipped} of ${logged} frames of tones left out`);
      assert.ok(audio.placed > 0.8 * expected && audio.placed < 1.5 * expected,
                `${audio.placed} frames for ${expected} of tones`);
      assert.ok(audio.late < audio.placed / 10, `${audio.late} frames too late`);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    });
  }
});
