// The page as a peer of an online session. This file owns the browser's WebSocket to the
// relay: it opens it, says the program's hello each time it opens, queues the relay's
// messages for the game to take at its sync points, and opens it again when it drops (a
// phone that slept, a network that came back), with nothing asked of the player. The
// session's rules are the program's (src/online/page_link.h); here are only the
// link and what the panel beside the picture says about the session.
import { kEndKind, kRejoin } from './game_constants.js';
import { keepHello, takeKeptHello } from './kept_seat.js';
import { rosterOf, showRoster } from './roster.js';
import { onTap } from './tap.js';

// `wake` cuts the game's wait short when a message comes; `seated(seat)` hears the
// page's seat (0 watching) whenever the relay gives it one; `wantsSeat` says the page
// asked for a seat (a join link) rather than to watch.
export function createOnline({ wake, seated, wantsSeat }) {
  // The frontier holds the game back for a moment on every busy link; longer is news.
  const kWaitNoticeMs = 300;

  let url = null;
  let hello = null;
  let socket = null;
  let queue = [];
  // The game has taken the welcome of the link now open: until then what it sends
  // belongs to the link before, and the relay would take it for a new peer's.
  let ready = false;
  let welcomed = false;  // once, by any link: after that a drop is worth a retry
  // The first link closed with messages the game had not yet taken: whether it is worth
  // a retry depends on whether a welcome was among them.
  let closedUnread = false;
  let lost = false;
  let closed = false;
  // The relay has said the session is over for this page (its End): the link that closes
  // after it is not opened again, as a native peer's is not.
  let ended = false;
  let reached = false;  // a link has opened, once
  // Why the page gave up without ever reaching the relay, for the program to say.
  let unreached = '';
  let retryMs = kRejoin.firstMs;
  let awaySince = 0;
  let waitTimer = 0;
  const state = { seat: null, seats: 0, waiting: '', rejoins: 0, problem: null, connected: false, roster: null };
  const panel = document.getElementById('online');
  const seatLine = document.getElementById('online-seat');
  const waitLine = document.getElementById('online-waiting');
  const rosterList = document.getElementById('online-roster');
  const offer = document.getElementById('seat-offer');
  const offerButton = document.getElementById('take-seat');
  let offered = 0;  // the seat the button offers, 0 for none

  function connect() {
    ready = false;
    let ws;
    try {
      ws = new WebSocket(url);
    } catch (error) {
      // No address a WebSocket can open (the browser refuses it before any network).
      state.problem = `${url}: not a link to a session (${error.message})`;
      unreached = state.problem;
      lost = true;
      show();
      wake();
      return;
    }
    ws.binaryType = 'arraybuffer';
    socket = ws;
    ws.onopen = () => {
      reached = true;
      state.connected = true;
      ws.send(hello);
      show();
    };
    ws.onmessage = ({ data }) => {
      if (ws !== socket || !(data instanceof ArrayBuffer)) return;
      const message = new Uint8Array(data);
      if (message[0] === kEndKind) ended = true;
      queue.push(message);
      wake();
    };
    ws.onclose = () => {
      if (ws !== socket) return;
      socket = null;
      state.connected = false;
      if (!reached) {
        // The browser keeps why to itself (its console may say).
        unreached = `cannot reach the relay at ${new URL(url).host}: the link did not open`;
        state.problem = unreached;
      }
      show();
      if (awaySince === 0) awaySince = performance.now();
      if (!welcomed && !closed && queue.length > 0) {
        closedUnread = true;
        return;
      }
      retryOrLose();
    };
  }

  // A link that stays away for as long as a native peer tries is lost: the game stops.
  function retryOrLose() {
    if (closed || ended || !welcomed || performance.now() - awaySince > kRejoin.giveUpMs) {
      lost = true;
      wake();
      return;
    }
    setTimeout(connect, retryMs);
    retryMs = Math.min(kRejoin.longestMs, retryMs * 2);
  }

  function seatText() {
    if (state.seat === null) return 'Connecting to the session...';
    const where = state.connected ? '' : ended ? ' (the session is over)' : ' (the link dropped: coming back...)';
    if (state.seat === 0) return `Watching (${state.seats} ${state.seats === 1 ? 'seat' : 'seats'})${where}`;
    return `Seat ${state.seat} of ${state.seats}${where}`;
  }

  // A page that asked for a seat and only watches (every seat was taken, or held for a
  // player who had dropped) is offered the first seat whose player has gone for good.
  function offerSeat() {
    const free = state.roster?.seats.indexOf('gone') ?? -1;
    offered = wantsSeat && state.seat === 0 && state.connected && !closed && free >= 0 ? free + 1 : 0;
    offer.hidden = offered === 0;
    if (offered) offerButton.textContent = `Seat ${offered} is free: play in it`;
  }

  function show() {
    if (!panel) return;
    panel.hidden = false;
    seatLine.textContent = state.problem ?? seatText();
    showRoster(rosterList, state.roster, state.seat);
    offerSeat();
  }

  // The hello of a link that comes back asks for a seat: opened again, the link takes the
  // free one.
  onTap(offerButton, () => {
    if (offered) socket?.close();
  });

  const keptAs = () => `${wantsSeat ? 'join' : 'watch'} ${url}`;
  window.addEventListener('pagehide', () => {
    if (url !== null && welcomed && !closed && !lost) keepHello(keptAs(), hello);
  });

  return {
    state,

    // What the program calls (Module.page.online).
    open(link, helloBytes) {
      url = link;
      hello = takeKeptHello(keptAs()) ?? helloBytes;
      connect();
      show();
    },
    // The game has taken a welcome: what it sends now goes out, and `helloBytes` is the
    // hello that asks for the same seat when the link opens again.
    welcomed(helloBytes) {
      hello = helloBytes;
      ready = true;
      if (welcomed) state.rejoins += 1;
      welcomed = true;
      awaySince = 0;
      retryMs = kRejoin.firstMs;
      if (closedUnread) {
        closedUnread = false;
        retryOrLose();
      }
    },
    send(bytes) {
      if (ready && socket && socket.readyState === WebSocket.OPEN) socket.send(bytes);
    },
    next() {
      // All that came before the first link closed has been taken, and no welcome.
      if (closedUnread && queue.length === 0) {
        closedUnread = false;
        retryOrLose();
      }
      return queue.shift() ?? null;
    },
    lost: () => lost && queue.length === 0,
    unreached: () => unreached,
    seat(seat, seats) {
      state.seat = seat;
      state.seats = seats;
      seated(seat);
      show();
    },
    // Who is connected, each time the relay says it has changed.
    roster(states, watchers) {
      state.roster = rosterOf(states, watchers);
      show();
    },
    // Whom the game waits for, in the program's words; empty when it waits for nobody.
    waiting(text) {
      state.waiting = text;
      clearTimeout(waitTimer);
      if (!waitLine) return;
      if (text === '') {
        waitLine.hidden = true;
        return;
      }
      waitTimer = setTimeout(() => {
        waitLine.textContent = text;
        waitLine.hidden = false;
      }, kWaitNoticeMs);
    },
    problem(text) {
      state.problem = text;
      show();
    },

    // The game has ended: the link is closed for good.
    close() {
      closed = true;
      clearTimeout(waitTimer);
      if (waitLine) waitLine.hidden = true;
      socket?.close();
    },
    // For tests: the link drops as a sleeping phone's does.
    drop() {
      socket?.close();
    },
  };
}
