// The game's tones through Web Audio: the host renders samples for the frames of the
// sound device's clock and the page hands them to the device.
const kSoundSleepsAfterMs = 2000;
const kSoundWakesInMs = 20;

// What tests read: the device's rate, and samples placed in time or too late.
export const audioStats = { sampleRate: 0, placed: 0, late: 0 };
let audio = null;

// Why this page cannot play sound at all, or null when it may try.
export function soundMissing() {
  if (!window.isSecureContext) {
    return 'No sound here: browsers play it only for an https address or localhost.';
  }
  if (!(window.AudioContext || window.webkitAudioContext) || !window.AudioWorkletNode) {
    return 'No sound here: this browser cannot play the game\'s tones.';
  }
  return null;
}

// Opens the sound device (inside the player's gesture); false when there is none.
export async function startSound() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return false;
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
    audio = { context, sink, lastNeeded: performance.now(), awakeFrom: 0 };
    audioStats.sampleRate = context.sampleRate;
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
  const copy = samples.slice();
  audio.sink.port.postMessage({ frame: firstFrame, samples: copy }, [copy.buffer]);
}
