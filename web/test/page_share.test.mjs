// The session's link beside the picture: its text, its QR code and its copy button, for
// a page that joins, one that watches and one that the relay itself served at /KEY/.
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';

import qrcode from 'qrcode-generator';

import { boxOf, overlaps, site, startGame, startRelay, status, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();
const kRelay = 'ws://127.0.0.1:9/AbCdEfGhIjKlMnOpQrStUv';

// The QR code's modules as the page draws them: its SVG rendered into a canvas of 8
// pixels a module, each module read at its centre. `count` modules a side, 4 of margin.
const drawnModules = (page, count) => page.evaluate(async (modules) => {
  const svg = document.querySelector('#join-qr svg');
  const image = new Image();
  image.src = `data:image/svg+xml,${encodeURIComponent(new XMLSerializer().serializeToString(svg))}`;
  await image.decode();
  const size = (modules + 8) * 8;
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0, size, size);
  const { data } = context.getImageData(0, 0, size, size);
  const rows = [];
  for (let r = -4; r < modules + 4; r += 1) {
    let row = '';
    for (let c = -4; c < modules + 4; c += 1) {
      const at = (((r + 4) * 8 + 4) * size + (c + 4) * 8 + 4) * 4;
      row += data[at] < 128 ? '#' : '.';
    }
    rows.push(row);
  }
  return rows;
}, count);

// The package's own encoding of `text`, with the same white margin.
function expectedModules(text) {
  const code = qrcode(0, 'M');
  code.addData(text);
  code.make();
  const count = code.getModuleCount();
  const rows = [];
  for (let r = -4; r < count + 4; r += 1) {
    let row = '';
    for (let c = -4; c < count + 4; c += 1) row += r >= 0 && c >= 0 && r < count && c < count && code.isDark(r, c) ? '#' : '.';
    rows.push(row);
  }
  return { count, rows };
}

describe('the join link', () => {
  test('is shown beside the picture with a QR code of it, as the page was opened', async () => {
    const cases = [
      { what: 'a seat', address: `#join=${encodeURIComponent(kRelay)}`, link: () => `${kit.origin}/#join=${encodeURIComponent(kRelay)}` },
      { what: 'a watcher', address: `#watch=${encodeURIComponent(kRelay)}`, link: () => `${kit.origin}/#watch=${encodeURIComponent(kRelay)}` },
    ];
    const served = await startRelay(['--site', site]);
    cases.push({ what: 'the relay\'s page', at: served.opened.replace(/\/$/, ''), address: '', link: () => served.opened });
    for (const { what, address, at, link } of cases) {
      const page = await kit.openPage(address, { at });
      assert.equal(await page.inputValue('#join-link'), link(), what);
      const expected = expectedModules(link());
      assert.deepEqual(await drawnModules(page, expected.count), expected.rows, `${what}: the QR code's modules`);
      // Shown, large enough for a camera (2 pixels a module at least), off the picture.
      const qr = await boxOf(page, '#join-qr');
      assert.ok(qr && qr.width >= 2 * (expected.count + 8) && Math.abs(qr.width - qr.height) < 1,
                `${what}: the QR code is ${JSON.stringify(qr)}`);
      assert.ok(await page.isVisible('#join-qr svg'), what);
      assert.ok(!overlaps(qr, await boxOf(page, '#screen')), `${what}: the QR code on the picture`);
      // Before the game runs there is no match to share (the online test shares one later).
      assert.ok(await page.isDisabled('#share-match'), `${what}: a match to share before the game runs`);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
    served.stop();
    // A page that plays alone has no link to give.
    const alone = await kit.openPage('?start=10:00:00.00');
    assert.ok(!(await alone.isVisible('#join-share')));
    assert.ok(!(await alone.isVisible('#online')));
    await alone.context().close();
  });

  test('too long for any QR code, is shown as text alone and the page still loads', async () => {
    // 5000 characters: past what a QR code holds at any size.
    const long = `ws://127.0.0.1:9/${'A'.repeat(5000)}`;
    const page = await kit.openPage(`#join=${encodeURIComponent(long)}`);
    assert.equal(await page.inputValue('#join-link'), `${kit.origin}/#join=${encodeURIComponent(long)}`);
    assert.ok(await page.isVisible('#copy-join'));
    assert.ok(!(await page.isVisible('#join-qr')));
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

  test('is copied by its button, or selected for copying where the page has no clipboard', async () => {
    const address = `#join=${encodeURIComponent(kRelay)}`;
    const link = `${kit.origin}/${address}`;
    const page = await kit.openPage(address, {
      setup: (context) => context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: kit.origin }),
    });
    await page.evaluate(() => navigator.clipboard.writeText('something else'));
    await page.click('#copy-join');
    await page.waitForFunction(() => document.getElementById('copy-said').textContent !== '');
    assert.equal(await page.textContent('#copy-said'), 'copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
    await page.context().close();

    const bare = await kit.openPage(address, {
      setup: (context) => context.addInitScript(() => {
        Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined });
      }),
    });
    await bare.click('#copy-join');
    await bare.waitForFunction(() => document.getElementById('copy-said').textContent !== '');
    assert.match(await bare.textContent('#copy-said'), /^(copied|selected: copy it with Ctrl\+C)$/);
    assert.equal(await bare.evaluate(() => {
      const field = document.getElementById('join-link');
      return document.activeElement === field ? field.value.slice(field.selectionStart, field.selectionEnd) : null;
    }), link, 'the whole link selected');
    assert.deepEqual(bare.errors, []);
    await bare.context().close();
  });
});

describe('a shared match', () => {
  test('from the relay\'s own page replays there, and is kept as a key script file', async () => {
    const served = await startRelay(['--site', site, '--seats', '1', '--start', '10:00:00.00']);
    const at = served.opened.replace(/\/$/, '');
    const page = await kit.openPage('', { at });
    await startGame(page);
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => window.vingurkas.status().keys >= 2);
    const recording = await page.evaluate(() => window.vingurkas.recording());
    await page.click('#share-match');
    const link = await page.getAttribute('#share-link-a', 'href');
    assert.equal(link, `${served.opened}#keys=${encodeURIComponent(recording)}`);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#share-file')]);
    assert.match(download.suggestedFilename(), /^vingurkas-\d{4}-\d\d-\d\d-\d{4}\.keys$/);
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), recording);
    assert.deepEqual(page.errors, []);
    await page.context().close();

    // Opened while the relay still serves its page, the link replays the match alone.
    const replay = await kit.openPage(link.slice(at.length + 1), { at });
    await startGame(replay);
    await replay.waitForFunction(() => window.vingurkas.status().keys >= 2);
    assert.equal((await status(replay)).keys, 2);
    assert.ok(!(await replay.isVisible('#online')), 'the replay joined the session');
    assert.deepEqual(replay.errors, []);
    await replay.context().close();
    served.stop();
  });
});
