// The page's gamepads as extra keyboards. The browser says nothing when a gamepad's
// button goes down, so the page looks at navigator.getGamepads() whenever the game yields
// to it, and, while a gamepad is there, every few milliseconds of a longer wait. A button
// that has gone down or up since the last look is told to the game (src/host/browser/
// browser_gamepads.h says which key it gives); the game numbers the gamepads as the
// window numbers its controllers, and the number is shown for a moment over the stage.
// `game` reaches the running game: connected(slot) and disconnected(slot) give the
// controller's number (0 for none), pressed(slot, button) whether the button gave a key,
// released(slot, button) lets the game stop repeating a held arrow.
export function createGamepads(game) {
  const kLookEveryMs = 8;
  const kNoticeMs = 3000;
  const known = new Map();  // slot (Gamepad.index) -> { id, down: the buttons held at the last look }
  let shown = null;
  let hideTimer = 0;

  function show(text) {
    if (!shown) {
      // Over the stage's top left corner: on the black beside the picture when the stage
      // is wider than 4:3, over the picture's corner when it is not.
      shown = document.createElement('div');
      shown.id = 'gamepad-notice';
      shown.setAttribute('role', 'status');
      Object.assign(shown.style, {
        position: 'absolute', top: '0.5em', left: '0.5em', padding: '0.1em 0.4em',
        color: '#fff', background: '#000', font: '1.2em monospace', pointerEvents: 'none',
      });
      document.getElementById('stage').append(shown);
    }
    shown.textContent = text;
    shown.hidden = false;
    clearTimeout(hideTimer);
    hideTimer = setTimeout(() => { shown.hidden = true; }, kNoticeMs);
  }

  function forget(slot) {
    known.delete(slot);
    const number = game.disconnected(slot);
    if (number) show(`Pultelis ${number} atjungtas`);
  }

  // One look at every gamepad; true when a press gave the game a key.
  function look() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    const present = new Set();
    let gave = false;
    for (const pad of pads) {
      // Only the standard layout numbers its buttons the same on every make.
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      present.add(pad.index);
      const down = pad.buttons.map((button) => button.pressed);
      const before = known.get(pad.index);
      if (before && before.id !== pad.id) forget(pad.index);
      if (!known.has(pad.index)) {
        // Buttons held as it comes are the game's only once let go and pressed again.
        known.set(pad.index, { id: pad.id, down });
        const number = game.connected(pad.index);
        if (number) show(`Pultelis ${number}`);
        continue;
      }
      const state = known.get(pad.index);
      down.forEach((pressed, button) => {
        if (pressed && !state.down[button] && game.pressed(pad.index, button)) gave = true;
        if (!pressed && state.down[button]) game.released(pad.index, button);
      });
      state.down = down;
    }
    for (const slot of [...known.keys()]) if (!present.has(slot)) forget(slot);
    return gave;
  }

  return {
    look,
    // Looks on through a wait while a gamepad is there, calling `wake` on a press; the
    // function it returns stops looking.
    watch(wake) {
      if (known.size === 0) return () => {};
      const timer = setInterval(() => { if (look()) wake(); }, kLookEveryMs);
      return () => clearInterval(timer);
    },
  };
}
