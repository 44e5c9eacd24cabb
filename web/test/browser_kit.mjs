// What the browser tests share: Debian's Chromium and how it is started, and the
// comparison of the page's picture with a headless run's shot.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

export function findChromium() {
  if (process.env.VINGURKAS_CHROMIUM) return process.env.VINGURKAS_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (set VINGURKAS_CHROMIUM)');
}

// The network is not the page's business; Chromium runs as root only without its sandbox.
// A name of its own for this computer gives the page a plain-http address that is not
// localhost, where browsers refuse to play sound.
export const kPlainName = 'vingurkas.test';
export function browserArgs() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic', `--host-resolver-rules=MAP ${kPlainName} 127.0.0.1`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function assertSamePicture(shot, png, what) {
  assert.deepEqual([shot.width, shot.height], [png.width, png.height], `${what}: size`);
  const indices = Buffer.from(shot.indices, 'base64');
  if (!indices.equals(png.indices)) {
    const first = indices.findIndex((value, i) => value !== png.indices[i]);
    const x = first % png.width;
    const y = Math.floor(first / png.width);
    assert.fail(`${what}: pixel (${x}, ${y}) is ${indices[first]} in the page, ${png.indices[first]} headless`);
  }
  const palette = Buffer.from(shot.palette, 'base64').subarray(0, png.palette.length);
  assert.ok(palette.equals(png.palette), `${what}: the palettes differ`);
}
