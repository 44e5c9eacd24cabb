// The session's link for the other players, beside the picture: the text, a button that
// copies it, and its QR code for a phone's camera. The code comes from qrcode-generator
// (qrcode.js, copied into the site at build time from web/node_modules), so the page
// fetches nothing for it.
import qrcode from './qrcode.js';
import { onTap } from './tap.js';

export function showJoinLink(link) {
  const field = document.getElementById('join-link');
  const said = document.getElementById('copy-said');
  field.value = link;
  // M: a code that still reads with some of it smudged or out of focus. A link too long
  // for any code (the library throws) keeps its text and copy button, without a code.
  const qr = document.getElementById('join-qr');
  try {
    const code = qrcode(0, 'M');
    code.addData(link);
    code.make();
    // Four modules of white around it, as cameras expect.
    qr.innerHTML = code.createSvgTag({ cellSize: 1, margin: 4, scalable: true });
  } catch {
    qr.hidden = true;
  }

  onTap(document.getElementById('copy-join'), async () => {
    said.textContent = '';
    try {
      await navigator.clipboard.writeText(link);
      said.textContent = 'copied';
      return;
    } catch {
      // No clipboard here (plain http, or refused): the text, selected, is ready to copy.
    }
    field.focus();
    field.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } catch {
      copied = false;
    }
    said.textContent = copied ? 'copied' : 'selected: copy it with Ctrl+C';
  });
  document.getElementById('join-share').hidden = false;
  document.getElementById('online').hidden = false;
}
