// "Share this match": a link that replays the match so far from its start, in any
// browser (the session's keys as a key script after #keys=), and the same key script as
// a file to keep, for a link to a relay's page lasts only as long as the relay.
import { onTap } from './tap.js';

const button = document.getElementById('share-match');

export function shareLink(recording) {
  if (!recording) return null;
  return `${location.origin}${location.pathname}#keys=${encodeURIComponent(recording)}`;
}

// vingurkas-2027-01-01-1905.keys: the day and the minute it was saved, as the player's
// clock has them.
function fileName(now = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `vingurkas-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
         `${two(now.getHours())}${two(now.getMinutes())}.keys`;
}

// `recording()` gives the key script of the match so far (null before it runs).
export function listenToShareButton(recording) {
  let fileUrl = null;
  onTap(button, () => {
    const script = recording();
    const link = shareLink(script);
    if (!link) return;
    document.getElementById('share-link-a').href = link;
    const file = document.getElementById('share-file');
    if (fileUrl) URL.revokeObjectURL(fileUrl);
    fileUrl = URL.createObjectURL(new Blob([script], { type: 'text/plain' }));
    file.href = fileUrl;
    file.download = fileName();
    document.getElementById('share-link').hidden = false;
    navigator.clipboard?.writeText(link).catch(() => {});
  });
}

// Until the game runs there is no match to share.
export function enableSharing() {
  button.disabled = false;
}

// On a small screen the link and the sharing open over the game and close again.
export function listenToSharePanel() {
  const open = document.getElementById('share-open');
  const show = (shown) => {
    document.body.classList.toggle('sharing', shown);
    open.setAttribute('aria-expanded', String(shown));
  };
  onTap(open, () => show(!document.body.classList.contains('sharing')));
  onTap(document.getElementById('share-close'), () => show(false));
}
