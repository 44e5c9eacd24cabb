// The page around the game: the picture, the keyboard, the sound and the address's
// settings, as the browser host (src/host/browser/) asks for them through
// Module.page. Tests and curious players reach the running game through window.vingurkas.
'use strict';

(() => {
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d', { alpha: false });
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
  const side = document.getElementById('side');
  const notices = document.getElementById('notices');
  // The display's own pixels, one canvas pixel each.
  const picture = document.createElement('canvas');
  const pictureContext = picture.getContext('2d', { alpha: false });
  let pictureData = null;
  let blank = true;

  let module = null;
  let host = 0;
  let audio = null;
  let final = null;  // what the game left when it ended
  const audioStats = { sampleRate: 0, placed: 0, late: 0 };
  const figures = { ready: null, started: null, title: null };
  const pendingShots = new Map();  // id -> { seconds, resolve, reject }
  const unsentShots = [];          // ids asked for before the game began
  let nextShotId = 1;
  const kSoundSleepsAfterMs = 2000;
  const kSoundWakesInMs = 20;
  let waking = null;
  let overlayAction = null;  // what a click, Enter or Space on the overlay does
  let startKey = null;       // the key that started the game, while it is held
  let failure = null;        // why the game cannot run, once it cannot

  // The address's settings: after ? for short ones, after # for a long key script, which
  // no server sees or limits. The fragment keeps + as it is (Ctrl+A, not Ctrl A).
  function readSettings() {
    const settings = new Map();
    for (const [name, value] of new URLSearchParams(location.search)) settings.set(name, value);
    for (const part of location.hash.slice(1).split('&')) {
      if (part === '') continue;
      const equals = part.indexOf('=');
      const rawName = equals < 0 ? part : part.slice(0, equals);
      let name;
      let value;
      try {
        name = decodeURIComponent(rawName);
        value = decodeURIComponent(equals < 0 ? '' : part.slice(equals + 1));
      } catch {
        return { problem: `#${rawName}: not URL-encoded (encodeURIComponent makes it so)` };
      }
      if (settings.has(name)) return { problem: `${name}: given both after ? and after #; give it once` };
      settings.set(name, value);
    }
    // Served by a relay (vingurkas --relay --site), the page's own address names the
    // session, /KEY/, and the page joins it by itself.
    const served = /^\/([A-Za-z0-9_-]{22})\/(index\.html)?$/.exec(location.pathname);
    if (served && !settings.has('join') && !settings.has('watch') && location.protocol.startsWith('http')) {
      const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
      settings.set('join', `${scheme}//${location.host}/${served[1]}`);
      return { settings, link: `${location.origin}/${served[1]}/` };
    }
    // The link for the others: this page, in the same role, without anything else.
    for (const role of ['join', 'watch']) {
      if (settings.has(role) && !(role === 'join' && settings.has('watch'))) {
        return { settings, link: `${location.origin}${location.pathname}#${role}=${encodeURIComponent(settings.get(role))}` };
      }
    }
    return { settings };
  }
  const address = readSettings();

  // The overlay's text, in the game's language with an English aside, and what a click,
  // Enter or Space does there (nothing when `action` is null).
  function say(text, aside, action = null) {
    overlayText.textContent = text;
    if (aside) {
      const span = document.createElement('span');
      span.className = 'aside';
      span.textContent = ` (${aside})`;
      overlayText.append(span);
    }
    overlayAction = action;
    overlay.hidden = false;
    overlay.style.cursor = action ? 'pointer' : 'default';
    if (action) overlay.focus();
  }

  // The game cannot run: the overlay says why in one sentence, every shot asked for is
  // refused, and the details go to the console only.
  function fail(text, aside, detail) {
    if (detail !== undefined) console.error('vingurkas:', detail);
    failure = aside;
    say(text, aside);
    for (const [id] of pendingShots) page.shotMissed(id, aside);
    unsentShots.length = 0;
  }

  // A line beside the picture about what this page cannot do here.
  function notice(text) {
    const line = document.createElement('p');
    line.textContent = text;
    notices.append(line);
  }

  function soundMissing() {
    if (!window.isSecureContext) {
      return 'No sound here: browsers play it only for an https address or localhost.';
    }
    if (!(window.AudioContext || window.webkitAudioContext) || !window.AudioWorkletNode) {
      return 'No sound here: this browser cannot play the game\'s tones.';
    }
    return null;
  }

  // Strings for the program's exports, freed after the call. Emscripten's ccall cannot be
  // used: while the game waits, it takes any call for one that starts waiting itself.
  function withStrings(strings, call) {
    const pointers = strings.map((text) => {
      const size = module.lengthBytesUTF8(text) + 1;
      const pointer = module._malloc(size);
      module.stringToUTF8(text, pointer, size);
      return pointer;
    });
    try {
      return call(...pointers);
    } finally {
      pointers.forEach((pointer) => module._free(pointer));
    }
  }

  function hostText(exported) {
    if (!host) return null;
    return module.UTF8ToString(module[exported](host));
  }

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // The canvas holds the picture with each pixel repeated a whole number of times, at
  // least as many as the size shown on the device needs; the browser then shrinks it
  // smoothly by less than one repetition.
  function fitScreen() {
    const box = screen.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    const pictureWidth = picture.width || 640;
    const pictureHeight = picture.height || 480;
    const repeatedWidth = pictureWidth * Math.max(1, Math.ceil(width / pictureWidth));
    const repeatedHeight = pictureHeight * Math.max(1, Math.ceil(height / pictureHeight));
    if (screen.width !== repeatedWidth || screen.height !== repeatedHeight) {
      screen.width = repeatedWidth;
      screen.height = repeatedHeight;
    }
    drawScreen();
  }

  function drawScreen() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.fillStyle = '#000';
    screenContext.fillRect(0, 0, screen.width, screen.height);
    if (!blank) screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  async function startSound() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    try {
      const context = new Context({ latencyHint: 'interactive' });
      await context.audioWorklet.addModule('tone-worklet.js');
      const sink = new AudioWorkletNode(context, 'tone-sink', { numberOfInputs: 0, outputChannelCount: [1] });
      sink.port.onmessage = ({ data }) => Object.assign(audioStats, data);
      sink.connect(context.destination);
      await context.resume();
      // A running sound device costs as much as the rest of a waiting page: it sleeps
      // through silence, and the game wakes it as soon as it starts a tone, which is
      // heard a little later (BrowserSound's delay).
      const sound = { context, sink, lastNeeded: performance.now(), awakeFrom: 0 };
      audioStats.sampleRate = context.sampleRate;
      setInterval(() => {
        if (context.state === 'running' && performance.now() - sound.lastNeeded > kSoundSleepsAfterMs) {
          context.suspend().catch(() => {});
        }
      }, 1000);
      return sound;
    } catch (error) {
      console.warn('vingurkas: playing without sound:', error);
      return null;
    }
  }

  const gamepads = createGamepads({
    connected: (slot) => (host ? module._vingurkas_gamepad_connected(host, slot) : 0),
    disconnected: (slot) => (host ? module._vingurkas_gamepad_disconnected(host, slot) : 0),
    pressed: (slot, button) => (host ? module._vingurkas_gamepad_pressed(host, slot, button) !== 0 : false),
    released: (slot, button) => { if (host) module._vingurkas_gamepad_released(host, slot, button); },
  });

  const online = createOnline({ wake: () => waking?.(), seated: (seat) => touch.useSeat(seat) });

  // What the browser host calls.
  const page = {
    online,

    setting(name) {
      return address.settings?.get(name) ?? null;
    },

    attach(handle) {
      host = handle;
      for (const id of unsentShots.splice(0)) sendShot(id);
    },

    wait(milliseconds) {
      return new Promise((resolve) => {
        let stopWatching = null;
        const done = () => {
          clearTimeout(timer);
          stopWatching?.();
          waking = null;
          resolve();
        };
        // Whole milliseconds, rounded up: a timer set for less would come back to wait again.
        const timer = setTimeout(done, Math.max(0, Math.ceil(milliseconds)));
        waking = done;
        // A gamepad press, like a key, cuts the wait short.
        if (gamepads.look()) done();
        else stopWatching = gamepads.watch(done);
      });
    },

    showPicture(rgba, width, height) {
      const now = performance.now();
      if (width === 0) {
        blank = true;
        drawScreen();
        return;
      }
      blank = false;
      if (picture.width !== width || picture.height !== height || !pictureData) {
        picture.width = width;
        picture.height = height;
        pictureData = pictureContext.createImageData(width, height);
        fitScreen();
      }
      pictureData.data.set(rgba);
      pictureContext.putImageData(pictureData, 0, 0);
      drawScreen();
      // The title screen is the game's only one in 320 x 200 before any key.
      if (figures.title === null && width === 320) figures.title = now;
    },

    audioClock() {
      if (!audio || audio.context.state !== 'running' || performance.now() < audio.awakeFrom) return null;
      const { context } = audio;
      const rate = context.sampleRate;
      return { sampleRate: rate, renderFrame: Math.round(context.currentTime * rate), milliseconds: performance.now() };
    },

    wakeSound() {
      if (!audio) return;
      audio.lastNeeded = performance.now();
      if (audio.context.state !== 'suspended' || audio.awakeFrom === Infinity) return;
      // Just after waking, the context's clock still shows where it stopped.
      audio.awakeFrom = Infinity;
      audio.context.resume().then(() => {
        audio.awakeFrom = performance.now() + kSoundWakesInMs;
      }, () => {});
    },

    playSamples(samples, firstFrame) {
      if (!audio) return;
      audio.lastNeeded = performance.now();
      const copy = samples.slice();
      audio.sink.port.postMessage({ frame: firstFrame, samples: copy }, [copy.buffer]);
    },

    shotTaken(id, width, height, indices, palette) {
      const shot = pendingShots.get(id);
      if (!shot) return;
      pendingShots.delete(id);
      shot.resolve({ seconds: shot.seconds, width, height, indices: toBase64(indices), palette: toBase64(palette) });
    },

    shotMissed(id, reason) {
      const shot = pendingShots.get(id);
      if (!shot) return;
      pendingShots.delete(id);
      shot.reject(new Error(`shot at ${shot.seconds} s not taken: ${reason}`));
    },

    ended(how, seconds) {
      final = {
        how,
        seconds,
        recording: hostText('_vingurkas_recording'),
        toneLog: hostText('_vingurkas_tone_log'),
        status: JSON.parse(hostText('_vingurkas_status')),
      };
      host = 0;
      online.close();
      say('Zaidimas baigtas. Spustelekite arba spauskite Enter, kad zaistumete is naujo.',
          'the game has ended: click or press Enter to play again', () => location.reload());
    },

    problem(text) {
      fail(text, 'the address cannot be used');
    },
  };

  function sendShot(id) {
    withStrings([pendingShots.get(id).seconds], (seconds) => module._vingurkas_request_shot(host, id, seconds));
  }

  // A key into the game, as a keydown with these fields gives it; the answer's bit 1 says
  // the game took it (its browser action is dropped), bit 2 that it switches full screen.
  function typeKey(code, key, text, modifiers) {
    if (!host) return 0;
    const result = withStrings([code, key, text], (codeText, keyText, typed) =>
      module._vingurkas_key_down(host, codeText, keyText, typed, modifiers));
    // A key cuts the game's wait short, as in the window.
    if (result && waking) waking();
    return result;
  }

  function onKeyDown(event) {
    touch.keyboardUsed();
    // The key that started the game is not the game's until it has been let go.
    if (startKey !== null && event.code === startKey) {
      event.preventDefault();
      return;
    }
    if (!host || event.isComposing) return;
    const text = [...event.key].length === 1 ? event.key : '';
    const modifiers =
      (event.shiftKey ? 1 : 0) |
      (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) |
      (event.getModifierState('AltGraph') ? 8 : 0) |
      (event.metaKey ? 16 : 0) |
      (event.getModifierState('NumLock') ? 32 : 0);
    const result = typeKey(event.code, event.key, text, modifiers);
    if (result & 1) event.preventDefault();
    // Held down, Alt+Enter switches once, not on every repeat.
    if (result & 2 && !event.repeat) toggleFullScreen();
  }

  const touch = createTouchControls({
    press: typeKey,
    holdArrow(right, down) {
      if (host && module._vingurkas_touch_arrow(host, right ? 1 : 0, down ? 1 : 0) && waking) waking();
    },
  });

  async function start() {
    say('...');
    const missing = soundMissing();
    audio = missing ? null : await startSound();
    if (!audio && !missing) {
      notice('No sound here: this computer has no sound device the browser can use.');
      // Said before the game asks about sound, and the player goes on knowing it.
      say('Garso nebus: narsykle neranda garso irenginio. Spauskite Enter, kad zaistumete be garso.',
          'no sound: the browser finds no sound device; press Enter to play without it', run);
      return;
    }
    run();
  }

  function run() {
    // While playing, a finger neither scrolls nor zooms the page.
    document.body.classList.add('playing');
    document.querySelector('meta[name=viewport]')
      .setAttribute('content', 'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no');
    overlay.hidden = true;
    overlayAction = null;
    figures.started = performance.now();
    // Until the game runs there is no match to share.
    document.getElementById('share-match').disabled = false;
    module.callMain([]);
  }

  window.vingurkas = {
    figures,
    audio: audioStats,
    // The picture at a virtual time (seconds, as key scripts write them): palette indices
    // and the palette's 8-bit red, green and blue, both base64.
    shotAt(seconds) {
      return new Promise((resolve, reject) => {
        const id = nextShotId++;
        pendingShots.set(id, { seconds: String(seconds), resolve, reject });
        if (failure) {
          page.shotMissed(id, failure);
        } else if (final) {
          page.shotMissed(id, 'the run is over');
        } else if (host) {
          sendShot(id);
        } else {
          unsentShots.push(id);
        }
      });
    },
    recording: () => (final ? final.recording : hostText('_vingurkas_recording')),
    toneLog: () => (final ? final.toneLog : hostText('_vingurkas_tone_log')),
    status: () => (final ? final.status : host ? JSON.parse(hostText('_vingurkas_status')) : null),
    ended: () => final,
    // Online: the seat, the seats waited for, the rejoins; drop() cuts the link as a
    // sleeping phone does.
    online: { state: online.state, drop: () => online.drop() },
    // The link of the page's share button.
    shareLink: () => shareLink(),
    ready: null,
  };

  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', (event) => {
    if (event.code === startKey) startKey = null;
  });
  overlay.addEventListener('click', () => overlayAction?.());
  // A tap acts as the finger lifts, a gesture that lets sound start; no click follows, as
  // the touch buttons appearing at the touch could take it.
  overlay.addEventListener('touchend', (event) => {
    if (!overlayAction) return;
    event.preventDefault();
    overlayAction();
  });
  overlay.addEventListener('keydown', (event) => {
    touch.keyboardUsed();
    if (!overlayAction || (event.key !== 'Enter' && event.key !== ' ') || event.repeat) return;
    event.preventDefault();
    event.stopPropagation();
    startKey = event.code;
    overlayAction();
  });
  document.getElementById('full-screen').addEventListener('click', toggleFullScreen);

  // A link that replays the match so far from its start, in any browser: the session's
  // keys as a key script after #keys=.
  function shareLink() {
    const recording = window.vingurkas.recording();
    if (!recording) return null;
    return `${location.origin}${location.pathname}#keys=${encodeURIComponent(recording)}`;
  }
  document.getElementById('share-match').addEventListener('click', () => {
    const link = shareLink();
    if (!link) return;
    const anchor = document.getElementById('share-link-a');
    anchor.href = link;
    document.getElementById('share-link').hidden = false;
    navigator.clipboard?.writeText(link).catch(() => {});
  });

  // The help folds away and stays so on the next visit.
  const helpButton = document.getElementById('help-button');
  function showHelp(shown) {
    side.classList.toggle('folded', !shown);
    helpButton.setAttribute('aria-expanded', String(shown));
    try {
      localStorage.setItem('vingurkas.help', shown ? 'shown' : 'folded');
    } catch {
      // A browser that keeps nothing shows the help every time.
    }
  }
  let helpStored = null;
  try {
    helpStored = localStorage.getItem('vingurkas.help');
  } catch {
    // As above.
  }
  showHelp(helpStored !== 'folded');
  helpButton.addEventListener('click', () => showHelp(side.classList.contains('folded')));

  // A reload or a closed tab would lose the game: the browser asks first. F5 and Ctrl+R
  // cannot be kept for this, the players may steer with them.
  window.addEventListener('beforeunload', (event) => {
    if (figures.started === null || final || failure) return;
    event.preventDefault();
    event.returnValue = '';
  });
  // A new script after # changes no page by itself.
  window.addEventListener('hashchange', () => location.reload());

  new ResizeObserver(fitScreen).observe(screen);
  window.addEventListener('resize', fitScreen);
  fitScreen();

  const noSound = soundMissing();
  if (noSound) notice(noSound);
  // The program, its file loaded by this page so that a missing one can be told.
  function loadProgram() {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'vingurkas.js';
      script.onload = () => (typeof createVingurkas === 'function' ? resolve()
        : reject(new Error('vingurkas.js defines no createVingurkas')));
      script.onerror = () => reject(new Error('vingurkas.js could not be loaded'));
      document.body.append(script);
    });
  }

  async function load() {
    say('Kraunama...', 'loading');
    if (address.problem) {
      page.problem(address.problem);
      return;
    }
    if (address.link) showJoinLink(address.link);
    if (typeof WebAssembly !== 'object') {
      fail('Si narsykle zaidimo paleisti negali: ji nemoka WebAssembly.',
           'this browser cannot run the game: it has no WebAssembly');
      return;
    }
    try {
      await loadProgram();
    } catch (error) {
      fail('Nepavyko ikelti zaidimo failo vingurkas.js: jo nera arba jis sugadintas.',
           'the game\'s file vingurkas.js is missing or damaged', error);
      return;
    }
    let loaded = false;
    try {
      module = await createVingurkas({
        page,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        // Once loaded, an abort is the game stopping on an error of its own.
        onAbort: (what) => {
          if (!loaded) return;
          host = 0;
          fail('Zaidimas sustojo del klaidos. Perkraukite puslapi.',
               'the game stopped on an error: reload the page to play again', what);
        },
      });
    } catch (error) {
      fail('Nepavyko ikelti zaidimo failo vingurkas.wasm: jo nera arba jis sugadintas.',
           'the game\'s file vingurkas.wasm is missing or damaged', error);
      return;
    }
    figures.ready = performance.now();
    // A setting the game cannot use is said now, not after the click.
    if (!module._vingurkas_check_settings()) return;
    loaded = true;
    say('Spustelekite arba spauskite Enter, kad pradetumete.', 'click or press Enter to start', start);
  }

  window.vingurkas.ready = load();
})();
