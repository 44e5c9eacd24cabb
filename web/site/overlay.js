// The overlay over the picture: what the page says before the game runs and after it, in
// the game's language with an English aside, and what a click, a tap, Enter or Space does
// there.
import { holdStartKey } from './keyboard.js';

const overlay = document.getElementById('overlay');
const overlayText = document.getElementById('overlay-text');
const notices = document.getElementById('notices');
let action = null;  // null: the overlay only shows its text

export function say(text, aside, then = null) {
  overlayText.textContent = text;
  if (aside) {
    const span = document.createElement('span');
    span.className = 'aside';
    span.textContent = ` (${aside})`;
    overlayText.append(span);
  }
  action = then;
  overlay.hidden = false;
  overlay.style.cursor = then ? 'pointer' : 'default';
  if (then) overlay.focus();
}

export function hideOverlay() {
  overlay.hidden = true;
  action = null;
}

// A line beside the picture about what this page cannot do here.
export function notice(text) {
  const line = document.createElement('p');
  line.textContent = text;
  notices.append(line);
}

// `keyboardUsed` hears that a key was pressed on the overlay.
export function listenOnOverlay(keyboardUsed) {
  overlay.addEventListener('click', () => action?.());
  // A tap acts as the finger lifts, a gesture that lets sound start; no click follows, as
  // the touch buttons appearing at the touch could take it.
  overlay.addEventListener('touchend', (event) => {
    if (!action) return;
    event.preventDefault();
    action();
  });
  overlay.addEventListener('keydown', (event) => {
    keyboardUsed();
    if (!action || (event.key !== 'Enter' && event.key !== ' ') || event.repeat) return;
    event.preventDefault();
    event.stopPropagation();
    holdStartKey(event.code);
    action();
  });
}
