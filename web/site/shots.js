// Pictures at virtual times that tests and curious players ask for (window.vingurkas.shotAt),
// taken by the host as a headless run takes its shots.
import { game, withStrings } from './program.js';

const pending = new Map();  // id -> { seconds, resolve, reject }
const unsent = [];          // ids asked for before the game began
let nextId = 1;

function send(id) {
  withStrings([pending.get(id).seconds], (seconds) => game.module._vingurkas_request_shot(game.host, id, seconds));
}

// `refusal` says why no shot can be taken now (null while one can).
export function askForShot(seconds, refusal) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { seconds: String(seconds), resolve, reject });
    if (refusal) shotMissed(id, refusal);
    else if (game.host) send(id);
    else unsent.push(id);
  });
}

// The game has begun: the shots asked for before go to it.
export function sendUnsentShots() {
  for (const id of unsent.splice(0)) send(id);
}

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

// Palette indices and the palette's 8-bit red, green and blue, both base64.
export function shotTaken(id, width, height, indices, palette) {
  const shot = pending.get(id);
  if (!shot) return;
  pending.delete(id);
  shot.resolve({ seconds: shot.seconds, width, height, indices: toBase64(indices), palette: toBase64(palette) });
}

export function shotMissed(id, reason) {
  const shot = pending.get(id);
  if (!shot) return;
  pending.delete(id);
  shot.reject(new Error(`shot at ${shot.seconds} s not taken: ${reason}`));
}

// The game cannot run: every shot asked for is refused.
export function refuseAllShots(reason) {
  for (const [id] of pending) shotMissed(id, reason);
  unsent.length = 0;
}
