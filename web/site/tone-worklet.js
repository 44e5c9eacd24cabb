// The game's sound on the audio thread. The game sends runs of samples, each for the
// frame it is meant to sound at; they wait in a ring until the device reaches them.
// Frames nothing was sent for are silent.
class ToneSink extends AudioWorkletProcessor {
  constructor() {
    super();
    // About 1.4 s at 48 kHz; the game never renders more than a quarter second ahead.
    this.ring = new Float32Array(1 << 16);
    this.placed = 0;
    this.late = 0;
    this.port.onmessage = ({ data }) => this.place(data.frame, data.samples);
  }

  place(frame, samples) {
    const size = this.ring.length;
    for (let i = 0; i < samples.length; ++i) {
      const at = frame + i;
      // That moment has already been played.
      if (at < currentFrame) {
        ++this.late;
        continue;
      }
      this.ring[at % size] = samples[i];
      ++this.placed;
    }
    this.port.postMessage({ placed: this.placed, late: this.late });
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const first = channels[0];
    const size = this.ring.length;
    for (let i = 0; i < first.length; ++i) {
      const at = (currentFrame + i) % size;
      first[i] = this.ring[at];
      this.ring[at] = 0;
    }
    for (let c = 1; c < channels.length; ++c) channels[c].set(first);
    return true;
  }
}

registerProcessor('tone-sink', ToneSink);
