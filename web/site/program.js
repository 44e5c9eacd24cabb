// The game's program (vingurkas.js and its vingurkas.wasm) and, while the game runs, the
// handle of its host: what the page's other files call into, and how the game's waits
// are cut short.
export const game = { module: null, host: 0 };

let waking = null;  // ends the game's current wait early, while it waits

// Loads the program; `page` is what the browser host calls (Module.page). Rejects with
// `file` naming the one that failed.
export async function loadProgram(options) {
  let create;
  try {
    ({ default: create } = await import('./vingurkas.js'));
  } catch (error) {
    throw Object.assign(new Error(`vingurkas.js: ${error.message}`), { file: 'vingurkas.js' });
  }
  if (typeof create !== 'function') {
    throw Object.assign(new Error('vingurkas.js exports no program'), { file: 'vingurkas.js' });
  }
  try {
    game.module = await create(options);
  } catch (error) {
    throw Object.assign(error instanceof Error ? error : new Error(String(error)), { file: 'vingurkas.wasm' });
  }
  return game.module;
}

// Strings for the program's exports, freed after the call. Emscripten's ccall cannot be
// used: while the game waits, it takes any call for one that starts waiting itself.
export function withStrings(strings, call) {
  const { module } = game;
  const pointers = strings.map((text) => {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    return pointer;
  });
  try {
    return call(...pointers);
  } finally {
    pointers.forEach((pointer) => module._free(pointer));
  }
}

// A text the host gives through one of its exports, or null before the game runs.
export function hostText(exported) {
  if (!game.host) return null;
  return game.module.UTF8ToString(game.module[exported](game.host));
}

// Something the game should see at once (a key, a message): its wait ends now.
export function wakeGame() {
  waking?.();
}

// The game yields for up to `milliseconds`; a key, a gamepad press or a message cuts
// the wait short.
export function waitFor(milliseconds, gamepads) {
  return new Promise((resolve) => {
    let stopWatching = null;
    const done = () => {
      clearTimeout(timer);
      stopWatching?.();
      waking = null;
      resolve();
    };
    // Whole milliseconds, rounded up: a timer set for less would come back to wait again.
    const timer = setTimeout(done, Math.max(0, Math.ceil(milliseconds)));
    waking = done;
    if (gamepads.look()) done();
    else stopWatching = gamepads.watch(done);
  });
}
