// Who is in the online session, as the relay tells it: a line for each seat and one for
// the watchers, in the panel beside the picture. `states` holds the relay's seat states
// (src/online/protocol.h, Roster), seat 1 first.
const kSeatStateNames = ['open', 'playing', 'away', 'gone', 'finished'];
const kSeatStateTexts = {
  open: 'nobody yet',
  playing: 'playing',
  away: 'the link dropped: coming back?',
  gone: 'left; the game goes on',
  finished: 'finished',
};

export function rosterOf(states, watchers) {
  return { seats: states.map((state) => kSeatStateNames[state] ?? 'open'), watchers };
}

// Fills `list` (a <ul>) with the roster's lines; `mySeat` is this page's seat, 0 watching.
export function showRoster(list, roster, mySeat) {
  if (!list || !roster) return;
  const lines = roster.seats.map((state, i) =>
    `Seat ${i + 1}${i + 1 === mySeat ? ' (you)' : ''}: ${kSeatStateTexts[state]}`);
  const others = roster.watchers - (mySeat === 0 ? 1 : 0);
  const count = (n) => `${n} ${n === 1 ? 'watcher' : 'watchers'}`;
  lines.push(mySeat === 0 ? `Watching: you${others > 0 ? ` and ${count(others)}` : ''}`
                          : roster.watchers === 0 ? 'No watchers' : `Watching: ${count(roster.watchers)}`);
  list.replaceChildren(...lines.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    return item;
  }));
  list.hidden = false;
}
