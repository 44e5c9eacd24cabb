// The help beside the picture folds away and stays so on the next visit.
import { onTap } from './tap.js';

export function foldableHelp() {
  const side = document.getElementById('side');
  const helpButton = document.getElementById('help-button');
  function showHelp(shown) {
    side.classList.toggle('folded', !shown);
    helpButton.setAttribute('aria-expanded', String(shown));
  }
  // The player's choice, kept for the next visit.
  function chooseHelp(shown) {
    showHelp(shown);
    try {
      localStorage.setItem('vingurkas.help', shown ? 'shown' : 'folded');
    } catch {
      // A browser that keeps nothing shows the help every time.
    }
  }
  let stored = null;
  try {
    stored = localStorage.getItem('vingurkas.help');
  } catch {
    // As above.
  }
  showHelp(stored !== 'folded');
  onTap(helpButton, () => chooseHelp(side.classList.contains('folded')));
}
