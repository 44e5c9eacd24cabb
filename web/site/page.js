// The page around the game: it loads the program, starts it at the player's click and
// answers what the browser host (src/host/browser/) asks through Module.page. Tests and
// curious players reach the running game through window.vingurkas.
import { createGamepads } from './gamepads.js';
import { foldableHelp } from './help.js';
import { showJoinLink } from './join_link.js';
import { offerNewGame } from './new_game.js';
import { listenToKeyboard, typeKey } from './keyboard.js';
import { createOnline } from './online.js';
import { hideOverlay, listenOnOverlay, notice, say } from './overlay.js';
import { game, hostText, loadProgram, waitFor, wakeGame } from './program.js';
import { fitScreenToStage, showPicture, toggleFullScreen } from './screen.js';
import { readAddress } from './settings.js';
import { enableSharing, listenToShareButton, listenToSharePanel, shareLink } from './share.js';
import { askForShot, refuseAllShots, sendUnsentShots, shotMissed, shotTaken } from './shots.js';
import { audioClock, audioStats, playSamples, soundMissing, startSound, wakeSound } from './sound.js';
import { onTap } from './tap.js';
import { createTouchControls } from './touch.js';

const address = readAddress();
// When the program was ready, when it started, when it showed its title and its latest picture.
const figures = { ready: null, started: null, title: null, picture: null };
let final = null;    // what the game left when it ended
let failure = null;  // why the game cannot run, once it cannot

// The game cannot run: the overlay says why in one sentence, every shot asked for is
// refused, and the details go to the console only.
function fail(text, aside, detail) {
  if (detail !== undefined) console.error('vingurkas:', detail);
  failure = aside;
  say(text, aside);
  refuseAllShots(aside);
}

const gamepads = createGamepads({
  connected: (slot) => (game.host ? game.module._vingurkas_gamepad_connected(game.host, slot) : 0),
  disconnected: (slot) => (game.host ? game.module._vingurkas_gamepad_disconnected(game.host, slot) : 0),
  pressed: (slot, button) => (game.host ? game.module._vingurkas_gamepad_pressed(game.host, slot, button) !== 0 : false),
  released: (slot, button) => { if (game.host) game.module._vingurkas_gamepad_released(game.host, slot, button); },
});

const touch = createTouchControls({
  press: typeKey,
  steer(button) {
    if (game.host && game.module._vingurkas_touch_steer(game.host, button)) wakeGame();
  },
  holdArrow(right, down) {
    if (game.host && game.module._vingurkas_touch_arrow(game.host, right ? 1 : 0, down ? 1 : 0)) wakeGame();
  },
});

const online = createOnline({
  wake: wakeGame,
  seated: (seat) => touch.useSeat(seat),
  wantsSeat: address.settings?.has('join') ?? false,
});
// A page that only watches has no keys to press, from the start.
if (address.settings?.has('watch')) touch.useSeat(0);

// What the browser host calls.
const page = {
  online,

  setting(name) {
    return address.settings?.get(name) ?? null;
  },

  attach(handle) {
    game.host = handle;
    sendUnsentShots();
  },

  wait: (milliseconds) => waitFor(milliseconds, gamepads),

  showPicture(rgba, width, height) {
    const now = performance.now();
    showPicture(rgba, width, height);
    figures.picture = now;
    // The title screen is the game's only one in 320 x 200 before any key.
    if (figures.title === null && width === 320) figures.title = now;
  },

  audioClock,
  wakeSound,
  playSamples,
  shotTaken,
  shotMissed,

  ended(how, seconds) {
    final = {
      how,
      seconds,
      recording: hostText('_vingurkas_recording'),
      toneLog: hostText('_vingurkas_tone_log'),
      status: JSON.parse(hostText('_vingurkas_status')),
    };
    game.host = 0;
    online.close();
    say('Zaidimas baigtas. Spustelekite arba spauskite Enter, kad zaistumete is naujo.',
        'the game has ended: click or press Enter to play again', () => location.reload());
  },

  problem(text) {
    fail(text, 'the address cannot be used');
  },
};

function run() {
  // While playing, a finger neither scrolls nor zooms the page.
  document.body.classList.add('playing');
  document.querySelector('meta[name=viewport]')
    .setAttribute('content', 'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no');
  hideOverlay();
  figures.started = performance.now();
  enableSharing();
  game.module.callMain([]);
}

async function start() {
  say('...');
  const missing = soundMissing();
  const sound = missing ? false : await startSound();
  if (!sound && !missing) {
    notice('No sound here: this computer has no sound device the browser can use.');
    // Said before the game asks about sound, and the player goes on knowing it.
    say('Garso nebus: narsykle neranda garso irenginio. Spauskite Enter, kad zaistumete be garso.',
        'no sound: the browser finds no sound device; press Enter to play without it', run);
    return;
  }
  run();
}

const recording = () => (final ? final.recording : hostText('_vingurkas_recording'));

window.vingurkas = {
  figures,
  audio: audioStats,
  // The picture at a virtual time (seconds, as key scripts write them): palette indices
  // and the palette's 8-bit red, green and blue, both base64.
  shotAt: (seconds) => askForShot(seconds, failure ?? (final ? 'the run is over' : null)),
  recording,
  toneLog: () => (final ? final.toneLog : hostText('_vingurkas_tone_log')),
  status: () => (final ? final.status : game.host ? JSON.parse(hostText('_vingurkas_status')) : null),
  ended: () => final,
  // Online: the seat, the seats waited for, the rejoins; drop() cuts the link as a
  // sleeping phone does.
  online: { state: online.state, drop: () => online.drop() },
  // The link of the page's share button.
  shareLink: () => shareLink(recording()),
  // Whether the page offers "New online game" (a game server's own page), once it knows.
  newGame: null,
  ready: null,
};

listenToKeyboard(() => touch.keyboardUsed());
listenOnOverlay(() => touch.keyboardUsed());
listenToShareButton(recording);
listenToSharePanel();
onTap(document.getElementById('full-screen'), toggleFullScreen);
foldableHelp();

// A reload or a closed tab would lose the game: the browser asks first. F5 and Ctrl+R
// cannot be kept for this, the players may steer with them.
window.addEventListener('beforeunload', (event) => {
  if (figures.started === null || final || failure) return;
  event.preventDefault();
  event.returnValue = '';
});
// A new script after # changes no page by itself.
window.addEventListener('hashchange', () => location.reload());

fitScreenToStage();
const noSound = soundMissing();
if (noSound) notice(noSound);

async function load() {
  say('Kraunama...', 'loading');
  if (address.problem) {
    page.problem(address.problem);
    return;
  }
  window.vingurkas.newGame = offerNewGame(address);
  if (typeof WebAssembly !== 'object') {
    fail('Si narsykle zaidimo paleisti negali: ji nemoka WebAssembly.',
         'this browser cannot run the game: it has no WebAssembly');
    return;
  }
  let loaded = false;
  try {
    await loadProgram({
      page,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      // Once loaded, an abort is the game stopping on an error of its own.
      onAbort: (what) => {
        if (!loaded) return;
        game.host = 0;
        fail('Zaidimas sustojo del klaidos. Perkraukite puslapi.',
             'the game stopped on an error: reload the page to play again', what);
      },
    });
  } catch (error) {
    if (error.file === 'vingurkas.js') {
      fail('Nepavyko ikelti zaidimo failo vingurkas.js: jo nera arba jis sugadintas.',
           'the game\'s file vingurkas.js is missing or damaged', error);
    } else {
      fail('Nepavyko ikelti zaidimo failo vingurkas.wasm: jo nera arba jis sugadintas.',
           'the game\'s file vingurkas.wasm is missing or damaged', error);
    }
    return;
  }
  figures.ready = performance.now();
  // A setting the game cannot use is said now, not after the click.
  if (!game.module._vingurkas_check_settings()) return;
  // Only a link the game takes is offered to the others.
  if (address.link) showJoinLink(address.link);
  loaded = true;
  say('Spustelekite arba spauskite Enter, kad pradetumete.', 'click or press Enter to start', start);
}

window.vingurkas.ready = load();
