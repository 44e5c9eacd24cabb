// A button of the page that acts as a finger lifts from it, as well as at a click. The
// touch buttons that appear at a page's first touch move the page under the finger, and
// the click that follows the touch would land on whatever stands there by then.
const kMostMovedPx = 10;  // further, the finger was scrolling, not pressing

export function onTap(element, action) {
  let start = null;
  element.addEventListener('touchstart', (event) => {
    const touch = event.changedTouches[0];
    start = { x: touch.clientX, y: touch.clientY };
  }, { passive: true });
  element.addEventListener('touchend', (event) => {
    const touch = event.changedTouches[0];
    const pressed = start && Math.hypot(touch.clientX - start.x, touch.clientY - start.y) <= kMostMovedPx;
    start = null;
    if (!pressed || element.disabled) return;
    // No click follows.
    event.preventDefault();
    action();
  });
  element.addEventListener('click', action);
}
