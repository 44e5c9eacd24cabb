// A waiting screen leaves the page's thread alone: the game stops at its sync points at
// the idle rate, yields to the page once for each, and shows no picture drawn again the
// same. Counted over a span of the game's own time, so the figures do not depend on how
// busy the computer is (web/bench/page_cpu.mjs measures what that costs in CPU).
//
// Needs the page (make web: build-web/site) and the native game (build-test).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { startGame, status, usePageSite } from './browser_kit.mjs';

const kit = usePageSite();

// The host's gaps between sync points on a quiet screen grow to this (PacedHost).
const kIdleSyncSeconds = 0.032;
const kSpanSeconds = 3;

describe('a waiting screen', () => {
  test('stops at the idle rate, yields once a stop, and does not show a picture drawn again the same', async (t) => {
    const toNames = ['start 10:00:00.00', '0.3 Space', '0.6 Enter'];
    const toScore = [...toNames, '1.0 n', '1.3 "Jonas" Enter', '1.5 q', '1.6 a', '1.8 "Ona" Enter', '2.0 w', '2.1 s',
                     '2.3 "Petras" Enter', '2.5 e', '2.6 d'];
    // The sound question and the score entry wait for a key with nothing moving (the score
    // entry draws its value again and again); the title and the speed selector move.
    const screens = [
      { name: 'the sound question', keys: toNames, mode: 12, still: true },
      { name: 'the score entry', keys: toScore, mode: 12, still: true },
      { name: 'the title screen', keys: ['start 10:00:00.00'], mode: 13, still: false },
      { name: 'the speed selector', keys: ['start 10:00:00.00', '0.3 Space'], mode: 12, still: false },
    ];
    // Every screen is counted before any is judged, so that a failure still gives all figures.
    const faults = [];
    for (const screen of screens) {
      const page = await kit.openPage(`?keys=${encodeURIComponent(screen.keys.join('\n'))}`);
      await startGame(page);
      await page.waitForFunction((mode) => window.vingurkas.status().seconds > 4 &&
                                            window.vingurkas.status().mode === mode, screen.mode);
      const from = await status(page);
      await page.waitForFunction((until) => window.vingurkas.status().seconds >= until, from.seconds + kSpanSeconds);
      const to = await status(page);
      const span = to.seconds - from.seconds;
      const pictures = to.pictures - from.pictures;
      const syncs = to.syncs - from.syncs;
      const waits = to.waits - from.waits;
      t.diagnostic(`${screen.name}: over ${span.toFixed(2)} s of game time, ${syncs} sync points, ${waits} waits, ` +
                   `${pictures} pictures shown`);
      if (screen.still) {
        // A screen that counted as busy would stop every virtual millisecond; a host
        // that spun instead of yielding would wait many times at each stop.
        const idleStops = Math.ceil(span / kIdleSyncSeconds) + 2;
        if (syncs > idleStops) faults.push(`${screen.name}: ${syncs} sync points, at the idle rate ${idleStops}`);
        if (waits > 2 * syncs + 2) faults.push(`${screen.name}: ${waits} waits for ${syncs} sync points`);
        if (pictures > 0) faults.push(`${screen.name}: ${pictures} pictures shown of a screen that does not change`);
      } else if (pictures <= 10) {
        faults.push(`${screen.name}: only ${pictures} pictures of a moving screen`);
      }
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
    assert.deepEqual(faults, []);
  });
});
