#pragma once
// What the browser host asks of its page (web/site/page.js, as Module.page). Everything
// here runs on the page's one thread; Wait is where the game yields to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vingurkas::page {

// Wall time: the page's clock (performance.now), in milliseconds.
double NowMilliseconds();

// Yields to the page for up to `milliseconds`; back sooner when a key is pressed.
void Wait(double milliseconds);

// A setting from the page's address; none when the address does not give it.
std::optional<std::string> Setting(std::string_view name);

// The page's local time of day as HH:MM:SS.cc.
std::string LocalTimeOfDay();

// Where the host's handle can be found by the page's calls into the program.
void Attach(void* host);

// Shows a picture, 4 bytes (red, green, blue, 255) a pixel, row by row.
void ShowPicture(const std::uint8_t* rgba, int width, int height);

// Where the page's sound stands. Frames are the sound device's samples, counted from
// the start of its clock.
struct AudioClock {
  double sample_rate = 0;   // 0: no sound, or the device sleeps
  double render_frame = 0;  // the next frame the device takes, as of `milliseconds`
  double milliseconds = 0;  // on the page's clock
};
AudioClock ReadAudioClock();

// Tones are coming: the sound device is woken if it sleeps.
void WakeSound();

// Plays `count` samples (full scale 1) from frame `first_frame` on.
void PlaySamples(const float* samples, int count, double first_frame);

// The picture at a virtual time the page asked for (request `id`): palette indices row by
// row, and 256 palette entries as 8-bit red, green and blue.
void ReportShot(int id, int width, int height, const std::uint8_t* indices, const std::uint8_t* palette_rgb);
void ReportShotMissed(int id, std::string_view reason);

// The program has ended: how, and at what virtual time.
void ReportEnd(std::string_view how, std::string_view seconds);

// Something in the address could not be used; the page shows it.
void ReportProblem(std::string_view problem);

// Online: the page's seat (0 watching) of `seats`; the seats the frontier waits for
// (bit s-1 for seat s, 0 when it waits for none); why the session stopped the game.
void ReportSeat(int seat, int seats);
void ReportWaiting(std::uint8_t seats);
void ReportSessionProblem(std::string_view problem);

}  // namespace vingurkas::page
