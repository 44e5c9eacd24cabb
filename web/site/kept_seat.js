// A tab that is reloaded mid-session gets its seat back: the hello that asks for the seat
// again (it carries the seat's rejoin token) waits in the tab's own storage while the
// page is away. It is taken out as the page opens the link and put back only as the page
// goes, so a copy of the tab, which starts with a copy of the tab's storage, does not
// claim the same seat and throw the player out of it.
const kPrefix = 'vingurkas.seat ';

// The hello kept for `which` (the role and the link), once; null when none is.
export function takeKeptHello(which) {
  try {
    const text = sessionStorage.getItem(kPrefix + which);
    sessionStorage.removeItem(kPrefix + which);
    if (!text || !/^\d{1,3}(,\d{1,3})*$/.test(text)) return null;
    return Uint8Array.from(text.split(','), Number);
  } catch {
    return null;  // a browser that keeps nothing: the reloaded page is a newcomer
  }
}

export function keepHello(which, hello) {
  try {
    sessionStorage.setItem(kPrefix + which, Array.from(hello).join(','));
  } catch {
    // As above.
  }
}
