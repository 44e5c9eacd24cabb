// Buttons for a phone or a tablet, outside the picture, that type the keys a keyboard
// would: shown at the first touch of the page unless a keyboard has been used. Each
// button acts as the finger comes down (no wait for a click, no double-tap zoom), and the
// name field takes the phone's own keyboard, each character typed as that key.
import { kModifier } from './game_constants.js';

// The two steering buttons of each seat of an online session. The game reads one key
// buffer for all its players, so two phones that both typed PgUp and PgDn would steer
// both their runners at once: each seat's buttons type keys of their own. They are keys
// the menus ignore (or take as no), the name editor only beeps at, and key scripts can
// name; a page playing alone keeps PgUp and PgDn. The gamepads own F1 to F12.
const { shift, ctrl, alt } = kModifier;
const kSteeringKeys = [
  [['PageUp', 'PageUp', 0, 'PgUp'], ['PageDown', 'PageDown', 0, 'PgDn']],
  [['ArrowUp', 'ArrowUp', 0, 'Up'], ['ArrowDown', 'ArrowDown', 0, 'Down']],
  [['PageUp', 'PageUp', ctrl, 'Ctrl+PgUp'], ['PageDown', 'PageDown', ctrl, 'Ctrl+PgDn']],
  [['Home', 'Home', ctrl, 'Ctrl+Home'], ['Tab', 'Tab', shift, 'Shift+Tab']],
  [['KeyQ', 'q', alt, 'Alt+Q'], ['KeyA', 'a', alt, 'Alt+A']],
  [['KeyW', 'w', alt, 'Alt+W'], ['KeyS', 's', alt, 'Alt+S']],
  [['KeyE', 'e', alt, 'Alt+E'], ['KeyD', 'd', alt, 'Alt+D']],
  [['KeyR', 'r', alt, 'Alt+R'], ['KeyF', 'f', alt, 'Alt+F']],
];

// `press(code, key, text, modifiers)` types a key as a keydown with those KeyboardEvent
// fields would; `holdArrow(right, down)` types an arrow that repeats while held.
export function createTouchControls({ press, holdArrow }) {
  const panels = [document.getElementById('touch-steer'), document.getElementById('touch-keys')];
  const field = document.getElementById('touch-name');
  const form = document.getElementById('touch-name-form');
  let keyboardUsed = false;
  let touched = false;
  let watching = false;  // a watcher's keys go nowhere: it has no buttons to press
  let typed = '';  // what the name field held after its last change

  function show() {
    const shown = touched && !keyboardUsed && !watching;
    document.body.classList.toggle('touching', shown);
    for (const panel of panels) panel.hidden = !shown;
  }

  let steering = kSteeringKeys[0];
  const steerButtons = [...document.querySelectorAll('#touch-steer button')];
  steerButtons.forEach((button, i) => {
    button.addEventListener('touchstart', (event) => {
      event.preventDefault();
      const [code, key, modifiers] = steering[i];
      press(code, key, '', modifiers);
    }, { passive: false });
  });

  for (const button of document.querySelectorAll('#touch-keys button')) {
    const { code, key, hold } = button.dataset;
    const text = button.dataset.text ?? '';
    if (hold) {
      const right = hold === 'right';
      button.addEventListener('touchstart', (event) => {
        event.preventDefault();
        holdArrow(right, true);
      }, { passive: false });
      for (const end of ['touchend', 'touchcancel']) button.addEventListener(end, () => holdArrow(right, false));
      continue;
    }
    button.addEventListener('touchstart', (event) => {
      event.preventDefault();
      press(code, key, text, 0);
    }, { passive: false });
  }

  // What the field gained is typed; what it lost is erased with Backspace. A character
  // still being composed (a phone's word suggestions) counts once the word is done.
  function typeChanges() {
    const before = [...typed];
    const now = [...field.value];
    let same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) same += 1;
    for (let i = same; i < before.length; i += 1) press('Backspace', 'Backspace', '', 0);
    for (const character of now.slice(same)) press('', character, character, 0);
    typed = field.value;
  }
  field.addEventListener('input', (event) => { if (!event.isComposing) typeChanges(); });
  field.addEventListener('compositionend', typeChanges);
  // The field's keys are typed through its text, not as the page's keyboard.
  field.addEventListener('keydown', (event) => event.stopPropagation());
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    typeChanges();
    press('Enter', 'Enter', '', 0);
    field.value = '';
    typed = '';
    // The name is in: the phone's keyboard goes, and the keys are the game's again.
    field.blur();
  });

  document.addEventListener('touchstart', () => {
    touched = true;
    show();
  }, { capture: true, passive: true });

  return {
    // Online, the page plays seat `seat` (0: it only watches).
    useSeat(seat) {
      watching = seat === 0;
      show();
      steering = kSteeringKeys[(seat || 1) - 1] ?? kSteeringKeys[0];
      steerButtons.forEach((button, i) => {
        button.setAttribute('aria-label', `steering key ${i + 1} (${steering[i][3]})`);
      });
    },
    // A key from a keyboard: the player has one, and the buttons make way for the picture.
    keyboardUsed() {
      keyboardUsed = true;
      show();
    },
  };
}
