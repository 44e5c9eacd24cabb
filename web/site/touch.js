// Buttons for a phone or a tablet, outside the picture, that type the keys a keyboard
// would: shown at the first touch of the page unless a keyboard has been used. Each
// button acts as the finger comes down (no wait for a click, no double-tap zoom), and the
// name field takes the phone's own keyboard, each character typed as that key.
'use strict';

// `press(code, key, text)` types a key as a keydown with those KeyboardEvent fields would.
function createTouchControls(press) {
  const panels = [document.getElementById('touch-steer'), document.getElementById('touch-keys')];
  const field = document.getElementById('touch-name');
  const form = document.getElementById('touch-name-form');
  let keyboardUsed = false;
  let typed = '';  // what the name field held after its last change

  function show(shown) {
    document.body.classList.toggle('touching', shown);
    for (const panel of panels) panel.hidden = !shown;
  }

  for (const button of document.querySelectorAll('#touch-steer button, #touch-keys button')) {
    const { code, key } = button.dataset;
    const text = button.dataset.text ?? '';
    button.addEventListener('touchstart', (event) => {
      event.preventDefault();
      press(code, key, text);
    }, { passive: false });
  }

  // What the field gained is typed; what it lost is erased with Backspace. A character
  // still being composed (a phone's word suggestions) counts once the word is done.
  function typeChanges() {
    const before = [...typed];
    const now = [...field.value];
    let same = 0;
    while (same < before.length && same < now.length && before[same] === now[same]) same += 1;
    for (let i = same; i < before.length; i += 1) press('Backspace', 'Backspace', '');
    for (const character of now.slice(same)) press('', character, character);
    typed = field.value;
  }
  field.addEventListener('input', (event) => { if (!event.isComposing) typeChanges(); });
  field.addEventListener('compositionend', typeChanges);
  // The field's keys are typed through its text, not as the page's keyboard.
  field.addEventListener('keydown', (event) => event.stopPropagation());
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    typeChanges();
    press('Enter', 'Enter', '');
    field.value = '';
    typed = '';
  });

  document.addEventListener('touchstart', () => { if (!keyboardUsed) show(true); }, { capture: true, passive: true });

  return {
    // A key from a keyboard: the player has one, and the buttons make way for the picture.
    keyboardUsed() {
      keyboardUsed = true;
      show(false);
    },
  };
}
