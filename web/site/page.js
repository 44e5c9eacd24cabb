// The page around the game: the picture, the keyboard, the sound and the address's
// settings, as the browser host (src/host/browser/) asks for them through
// Module.page. Tests and curious players reach the running game through window.vingurkas.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d', { alpha: false });
  const overlay = document.getElementById('overlay');
  const overlayText = document.getElementById('overlay-text');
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

  function say(text, aside) {
    overlayText.textContent = text;
    if (aside) {
      const span = document.createElement('span');
      span.className = 'aside';
      span.textContent = ` (${aside})`;
      overlayText.append(span);
    }
    overlay.hidden = false;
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

  // What the browser host calls.
  const page = {
    setting(name) {
      return params.get(name);
    },

    attach(handle) {
      host = handle;
      for (const id of unsentShots.splice(0)) sendShot(id);
    },

    wait(milliseconds) {
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer);
          waking = null;
          resolve();
        };
        const timer = setTimeout(done, Math.max(0, milliseconds));
        waking = done;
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
      say('Zaidimas baigtas. Spustelekite, kad zaistumete is naujo.', 'the game has ended: click to play again');
      overlay.onclick = () => location.reload();
    },

    problem(text) {
      say(text, 'the address cannot be used');
      overlay.onclick = null;
    },
  };

  function sendShot(id) {
    withStrings([pendingShots.get(id).seconds], (seconds) => module._vingurkas_request_shot(host, id, seconds));
  }

  function onKeyDown(event) {
    if (!host || event.isComposing) return;
    const text = [...event.key].length === 1 ? event.key : '';
    const modifiers =
      (event.shiftKey ? 1 : 0) |
      (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) |
      (event.getModifierState('AltGraph') ? 8 : 0) |
      (event.metaKey ? 16 : 0) |
      (event.getModifierState('NumLock') ? 32 : 0);
    const result = withStrings([event.code, event.key, text], (code, key, typed) =>
      module._vingurkas_key_down(host, code, key, typed, modifiers));
    if (result & 1) event.preventDefault();
    if (result & 2) toggleFullScreen();
    // A key cuts the game's wait short, as in the window.
    if (result && waking) waking();
  }

  async function start() {
    overlay.onclick = null;
    say('...');
    audio = await startSound();
    overlay.hidden = true;
    figures.started = performance.now();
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
        if (final) {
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
    ready: null,
  };

  document.addEventListener('keydown', onKeyDown);
  document.getElementById('full-screen').addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullScreen();
  });
  new ResizeObserver(fitScreen).observe(screen);
  window.addEventListener('resize', fitScreen);
  fitScreen();

  window.vingurkas.ready = createVingurkas({
    page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  }).then((instance) => {
    module = instance;
    figures.ready = performance.now();
    say('Spustelekite, kad pradetumete.', 'click to start');
    overlay.onclick = start;
  }, (error) => {
    say(`Nepavyko ikelti zaidimo: ${error}`, 'the game could not be loaded');
    throw error;
  });
})();
