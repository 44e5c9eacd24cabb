// Where the page puts the picture, the help and its buttons, and full screen.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { boxOf, overlaps, startGame, status, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();

describe('the page', () => {
  test('shows the picture as the largest 4:3 rectangle beside the help and the buttons, never under them',
    async () => {
      // Wide, tall and 4:3 windows, with the help shown and folded away.
      const viewports = [{ width: 1000, height: 500 }, { width: 500, height: 900 }, { width: 1280, height: 960 },
                         { width: 800, height: 600 }];
      for (const viewport of viewports) {
        const page = await kit.openPage('', { viewport });
        await startGame(page);
        for (const folded of [false, true]) {
          if (folded) {
            await page.click('#help-button');
            assert.equal(await page.getAttribute('#help-button', 'aria-expanded'), 'false');
          }
          const what = `${viewport.width} x ${viewport.height}${folded ? ', help folded' : ''}`;
          // The canvas takes its new size when the browser tells the page of the resize, after
          // the layout: the title screen is 320 x 200, so it holds whole repetitions, at least
          // the size shown.
          await page.waitForFunction(() => {
            const screen = document.getElementById('screen');
            const rect = screen.getBoundingClientRect();
            return screen.width % 320 === 0 && screen.height % 200 === 0 &&
                   screen.width >= Math.round(rect.width) && screen.width < Math.round(rect.width) + 320 &&
                   screen.height >= Math.round(rect.height) && screen.height < Math.round(rect.height) + 200;
          });
          const stage = await boxOf(page, '#stage');
          const box = await boxOf(page, '#screen');
          const fitted = Math.min(stage.width, (stage.height * 4) / 3);
          assert.ok(Math.abs(box.width - fitted) < 1, `${what}: width ${box.width} of ${fitted}`);
          assert.ok(Math.abs(box.height - (fitted * 3) / 4) < 1, `${what}: height ${box.height}`);
          assert.ok(Math.abs(box.x - stage.x - (stage.width - box.width) / 2) < 1, `${what}: centred across`);
          assert.ok(Math.abs(box.y - stage.y - (stage.height - box.height) / 2) < 1, `${what}: centred down`);
          // The picture takes most of the window, whatever stands beside it.
          assert.ok(box.width * box.height > 0.4 * Math.min(viewport.width, (viewport.height * 4) / 3) ** 2 * 0.75,
                    `${what}: the picture is ${box.width} x ${box.height}`);
          for (const beside of ['#full-screen', '#help-button', '#help']) {
            const other = await boxOf(page, beside);
            if (beside === '#help' && folded) {
              assert.equal(other, null, `${what}: the help is folded away`);
              continue;
            }
            assert.ok(other, `${what}: ${beside} is shown`);
            assert.ok(!overlaps(box, other), `${what}: ${beside} stands on the picture`);
          }
        }
        await page.context().close();
      }
    });

  test('tells how to play each screen, and keeps the help folded once folded', async () => {
    const page = await kit.openPage();
    const help = (await page.innerText('#help')).replace(/\s+/g, ' ');
    for (const point of [/t for yes \(taip\) and any other key for no/, /Speed ← → .* Enter takes it, Esc leaves/,
                         /two keys of their own/, /Iki kiek tasku the score to pass: ← → step it/]) {
      assert.match(help, point);
    }
    await page.click('#help-button');
    await page.reload();
    await page.evaluate(() => window.vingurkas.ready);
    assert.ok(!(await page.isVisible('#help')), 'folded after a reload');
    await page.click('#help-button');
    assert.ok(await page.isVisible('#help'));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('goes full screen on request, by Alt+Enter as the window does or by its button, and back', async () => {
    const page = await kit.openPage('?start=10:00:00.00');
    await startGame(page);
    const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    // Held down, it switches once: the repeats change nothing.
    await page.keyboard.down('Alt');
    for (let i = 0; i < 4; ++i) await page.keyboard.down('Enter');
    await page.keyboard.up('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.waitForTimeout(300);
    assert.ok(await fullScreen(), 'still full screen after the repeats');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.ok(!(await page.isVisible('#full-screen')), 'the button hides in full screen');
    assert.ok(await fullScreen());
    // The game saw none of it: the title screen still waits for its key.
    assert.deepEqual((await status(page)).keys, 0);
    assert.equal((await status(page)).mode, 13);
    await page.context().close();
  });

});
