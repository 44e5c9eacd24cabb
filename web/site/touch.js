// Buttons for a phone or a tablet, outside the picture, that type the keys a keyboard
// would: shown at the first touch of the page unless a keyboard has been used. Each
// button acts as the finger comes down (no wait for a click, no double-tap zoom), and the
// name field takes the phone's own keyboard, each character typed as that key.
import { kTouchSteering } from './game_constants.js';

// The two steering buttons type keys that no keyboard has, and online each seat's phone
// a pair of its own (the program gives the key: `steer(button)`), so neither a key a
// keyboard player picks nor another phone ever steers this phone's runner too. Menus and
// dialogs ignore those keys (a question takes them as no) and the name editor does
// nothing with them; key scripts name them (kTouchSteering, by seat).

// `press(code, key, text, modifiers)` types a key as a keydown with those KeyboardEvent
// fields would; `steer(button)` types steering button 1's or 2's key; `holdArrow(right,
// down)` types an arrow that repeats while held.
export function createTouchControls({ press, steer, holdArrow }) {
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

  const steerButtons = [...document.querySelectorAll('#touch-steer button')];
  steerButtons.forEach((button, i) => {
    button.addEventListener('touchstart', (event) => {
      event.preventDefault();
      steer(i + 1);
    }, { passive: false });
  });
  // What the buttons type, for a screen reader; a page playing alone has seat 1's.
  function nameSteering(seat) {
    const names = kTouchSteering[seat - 1] ?? kTouchSteering[0];
    steerButtons.forEach((button, i) => button.setAttribute('aria-label', `steering key ${i + 1} (${names[i]})`));
  }
  nameSteering(1);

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
      nameSteering(seat || 1);
    },
    // A key from a keyboard: the player has one, and the buttons make way for the picture.
    keyboardUsed() {
      keyboardUsed = true;
      show();
    },
  };
}
