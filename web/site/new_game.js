// "New online game", on a game server's own page (vingurkas --server --site, at / or
// /NAME/): the button asks the server for a session (POST new, with the seats chosen) and
// opens that session's page, which takes seat 1 and shows the link, its QR code and Copy
// for the others. Elsewhere (a relay's page, a page on a plain web server, a page already
// in a session) there is no such button: the page asks healthz first, which only a game
// server answers. Whether it offers one, once it knows.
const section = document.getElementById('new-game');

export async function offerNewGame(address) {
  if (!location.protocol.startsWith('http') || !/\/(index\.html)?$/.test(location.pathname)) return false;
  if (address.problem || address.settings.has('join') || address.settings.has('watch') ||
      address.settings.has('keys')) {
    return false;
  }
  let health;
  let text;
  try {
    health = await fetch('healthz', { cache: 'no-store' });
    text = await health.text();
  } catch {
    return false;
  }
  if (!(health.status === 200 && text === 'ok\n') && !(health.status === 503 && text.startsWith('draining'))) {
    return false;
  }
  const button = document.getElementById('new-game-button');
  const said = document.getElementById('new-game-said');
  section.hidden = false;
  button.addEventListener('click', async () => {
    button.disabled = true;
    said.textContent = '';
    try {
      const seats = document.getElementById('new-game-seats').value;
      const answer = await fetch('new', {
        method: 'POST',
        headers: { Accept: 'application/json', 'Content-Type': 'application/x-www-form-urlencoded' },
        body: `seats=${encodeURIComponent(seats)}`,
      });
      if (!answer.ok) {
        said.textContent = `no new game: ${(await answer.text()).trim()}`;
        return;
      }
      location.assign((await answer.json()).page);
    } catch (error) {
      said.textContent = `no new game: the server did not answer (${error.message})`;
    } finally {
      button.disabled = false;
    }
  });
  return true;
}
