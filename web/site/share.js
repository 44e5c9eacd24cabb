// "Share this match": a link that replays the match so far from its start, in any
// browser: the session's keys as a key script after #keys=.
const button = document.getElementById('share-match');

export function shareLink(recording) {
  if (!recording) return null;
  return `${location.origin}${location.pathname}#keys=${encodeURIComponent(recording)}`;
}

// `recording()` gives the key script of the match so far (null before it runs).
export function listenToShareButton(recording) {
  button.addEventListener('click', () => {
    const link = shareLink(recording());
    if (!link) return;
    const anchor = document.getElementById('share-link-a');
    anchor.href = link;
    document.getElementById('share-link').hidden = false;
    navigator.clipboard?.writeText(link).catch(() => {});
  });
}

// Until the game runs there is no match to share.
export function enableSharing() {
  button.disabled = false;
}
