// The page's keyboard into the game: each keydown as the host's translator takes it.
import { kKeyResult, kModifier } from './game_constants.js';
import { game, wakeGame, withStrings } from './program.js';
import { toggleFullScreen } from './screen.js';

let startKey = null;  // the key that started the game, while it is held

// The key that started the game is not the game's until it has been let go.
export function holdStartKey(code) {
  startKey = code;
}

// A key into the game, as a keydown with these fields gives it (`modifiers`: kModifier's
// bits); the answer's kKeyResult bits say whether the game took it (its browser action
// is dropped) and whether it switches full screen.
export function typeKey(code, key, text, modifiers) {
  if (!game.host) return 0;
  const result = withStrings([code, key, text], (codeText, keyText, typed) =>
    game.module._vingurkas_key_down(game.host, codeText, keyText, typed, modifiers));
  // A key cuts the game's wait short, as in the window.
  if (result) wakeGame();
  return result;
}

function modifiersOf(event) {
  return (event.shiftKey ? kModifier.shift : 0) |
    (event.ctrlKey ? kModifier.ctrl : 0) |
    (event.altKey ? kModifier.alt : 0) |
    (event.getModifierState('AltGraph') ? kModifier.altGraph : 0) |
    (event.metaKey ? kModifier.meta : 0) |
    (event.getModifierState('NumLock') ? kModifier.numLock : 0);
}

// `keyboardUsed` hears of every key, before the game does.
export function listenToKeyboard(keyboardUsed) {
  document.addEventListener('keydown', (event) => {
    keyboardUsed();
    if (startKey !== null && event.code === startKey) {
      event.preventDefault();
      return;
    }
    if (!game.host || event.isComposing) return;
    const text = [...event.key].length === 1 ? event.key : '';
    const result = typeKey(event.code, event.key, text, modifiersOf(event));
    if (result & kKeyResult.taken) event.preventDefault();
    // Held down, Alt+Enter switches once, not on every repeat.
    if (result & kKeyResult.fullScreen && !event.repeat) toggleFullScreen();
  });
  document.addEventListener('keyup', (event) => {
    if (event.code === startKey) startKey = null;
  });
}
