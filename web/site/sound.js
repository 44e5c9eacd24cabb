// The game's tones through Web Audio: the host renders samples for the frames of the
// sound device's clock and the page hands them to the device, each run to sound at the
// frame it was rendered for. An AudioWorklet (tone-worklet.js) keeps them in a ring on
// the audio thread; where the browser gives none (an http address other than localhost,
// as on a LAN) each run plays from a buffer started at its frame, the same timing.
const kSoundSleepsAfterMs = 2000;
const kSoundWakesInMs = 20;

// What tests read: the device's rate, which way the samples go, the samples sent to it,
// and of those the ones it has placed in time or found too late (the worklet says so a
// little after they were sent).
export const audioStats = { sampleRate: 0, sink: null, sent: 0, placed: 0, late: 0 };
let audio = null;

// Why this page cannot play sound at all, or null when it may try.
export function soundMissing() {
  if (!(window.AudioContext || window.webkitAudioContext)) {
    return 'No sound here: this browser cannot play the game\'s tones.';
  }
  return null;
}

async function workletSink(context) {
  await context.audioWorklet.addModule('tone-worklet.js');
  const node = new AudioWorkletNode(context, 'tone-sink', { numberOfInputs: 0, outputChannelCount: [1] });
  node.port.onmessage = ({ data }) => Object.assign(audioStats, data);
  node.connect(context.destination);
  return {
    name: 'worklet',
    place(frame, samples) {
      const copy = samples.slice();
      node.port.postMessage({ frame, samples: copy }, [copy.buffer]);
    },
  };
}

function bufferSink(context) {
  return {
    name: 'buffers',
    place(frame, samples) {
      const rate = context.sampleRate;
      // The frames the device has already played are gone, as in the worklet.
      const skip = Math.min(samples.length, Math.max(0, Math.ceil(context.currentTime * rate) - frame));
      audioStats.late += skip;
      audioStats.placed += samples.length - skip;
      if (skip === samples.length) return;
      const buffer = context.createBuffer(1, samples.length - skip, rate);
      buffer.copyToChannel(samples.subarray(skip), 0);
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.start((frame + skip) / rate);
    },
  };
}

// Opens the sound device (inside the player's gesture); false when there is none.
export async function startSound() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return false;
  try {
    const context = new Context({ latencyHint: 'interactive' });
    const sink = window.isSecureContext && context.audioWorklet ? await workletSink(context) : bufferSink(context);
    await context.resume();
    // A running sound device costs as much as the rest of a waiting page: it sleeps
    // through silence, and the game wakes it as soon as it starts a tone, which is
    // heard a little later (BrowserSound's delay).
    audio = { context, sink, lastNeeded: performance.now(), awakeFrom: 0 };
    audioStats.sampleRate = context.sampleRate;
    audioStats.sink = sink.name;
    setInterval(() => {
      if (context.state === 'running' && performance.now() - audio.lastNeeded > kSoundSleepsAfterMs) {
        context.suspend().catch(() => {});
      }
    }, 1000);
    return true;
  } catch (error) {
    console.warn('vingurkas: playing without sound:', error);
    return false;
  }
}

// Where the device's clock stands, or null while there is no sound or it sleeps.
export function audioClock() {
  if (!audio || audio.context.state !== 'running' || performance.now() < audio.awakeFrom) return null;
  const { context } = audio;
  const rate = context.sampleRate;
  return { sampleRate: rate, renderFrame: Math.round(context.currentTime * rate), milliseconds: performance.now() };
}

export function wakeSound() {
  if (!audio) return;
  audio.lastNeeded = performance.now();
  if (audio.context.state !== 'suspended' || audio.awakeFrom === Infinity) return;
  // Just after waking, the context's clock still shows where it stopped.
  audio.awakeFrom = Infinity;
  audio.context.resume().then(() => {
    audio.awakeFrom = performance.now() + kSoundWakesInMs;
  }, () => {});
}

export function playSamples(samples, firstFrame) {
  if (!audio) return;
  audio.lastNeeded = performance.now();
  audioStats.sent += samples.length;
  audio.sink.place(firstFrame, samples);
}
