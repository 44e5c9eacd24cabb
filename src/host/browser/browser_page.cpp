/*
 * Carries each request of the browser host across to the JavaScript object Module.page and brings
 * the answers back as C++ values. Numbers pass as they are; text and buffers pass as an address in
 * the program's memory with a length or dimensions, which the JavaScript side turns into strings
 * or array views. Strings coming back are allocated with _malloc by the page and freed here once
 * copied. Only the wait suspends the program; the other calls return straight away.
 */
#include "host/browser/browser_page.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "host/waiting_text.h"

namespace {

// The page's side of each call lives in page.js; these only pass the arguments across.

EM_ASYNC_JS(void, PageWait, (double milliseconds), { await Module.page.wait(milliseconds); });

// A malloc'ed UTF-8 copy of the setting, or null.
EM_JS(char*, PageSetting, (const char* name, int length), {
  const value = Module.page.setting(UTF8ToString(name, length));
  if (value === null || value === undefined) return 0;
  const size = lengthBytesUTF8(value) + 1;
  const copy = _malloc(size);
  stringToUTF8(value, copy, size);
  return copy;
});

// The hundredths are cut, not rounded, so 999 ms gives 99 and the field stays two digits wide. The
// text is plain ASCII, so its length in characters is also its length in bytes.
EM_JS(char*, PageLocalTimeOfDay, (), {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  const text = `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}.` +
               two(Math.floor(now.getMilliseconds() / 10));
  const copy = _malloc(text.length + 1);
  stringToUTF8(text, copy, text.length + 1);
  return copy;
});

// Takes over a string the page made with _malloc.
std::string TakeString(char* text) {
  // `text` must not be null, and its memory is gone on return, so a pointer can be handed over
  // only once.
  std::string copy(text);
  std::free(text);
  return copy;
}

EM_JS(void, PageAttach, (void* host), { Module.page.attach(host); });

// The page gets a view of the program's memory, not a copy: a 320 by 200 picture is a window of
// 256000 bytes. It shows this picture only until the buffer is written again.
EM_JS(void, PageShowPicture, (const std::uint8_t* rgba, int width, int height), {
  Module.page.showPicture(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

// `out` must have room for three doubles. Shifting by 3 turns a byte address into an index of
// 8-byte elements: address 4096 is element 512, and the values go to 512, 513 and 514.
EM_JS(void, PageReadAudioClock, (double* out), {
  const clock = Module.page.audioClock();
  if (!clock) {
    // Without a clock only the rate is written; the other two keep the zeros the caller put there.
    HEAPF64[out >> 3] = 0;
    return;
  }
  HEAPF64[out >> 3] = clock.sampleRate;
  HEAPF64[(out >> 3) + 1] = clock.renderFrame;
  HEAPF64[(out >> 3) + 2] = clock.milliseconds;
});

EM_JS(void, PageWakeSound, (), { Module.page.wakeSound(); });

EM_JS(void, PagePlaySamples, (const float* samples, int count, double first_frame), {
  Module.page.playSamples(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), first_frame);
});

// Unlike the shown picture, these are slices, so the page owns its copies and may keep them after
// the host reuses its buffers.
EM_JS(void, PageReportShot,
      (int id, int width, int height, const std::uint8_t* indices, const std::uint8_t* palette_rgb), {
  Module.page.shotTaken(id, width, height, HEAPU8.slice(indices, indices + width * height),
                        HEAPU8.slice(palette_rgb, palette_rgb + 256 * 3));
});

EM_JS(void, PageReportShotMissed, (int id, const char* reason, int length), {
  Module.page.shotMissed(id, UTF8ToString(reason, length));
});

EM_JS(void, PageReportEnd, (const char* how, int how_length, const char* seconds, int seconds_length), {
  Module.page.ended(UTF8ToString(how, how_length), UTF8ToString(seconds, seconds_length));
});

EM_JS(void, PageReportProblem, (const char* problem, int length), {
  Module.page.problem(UTF8ToString(problem, length));
});

EM_JS(void, PageReportSeat, (int seat, int seats), { Module.page.online.seat(seat, seats); });

// The text is empty when nobody is waited for.
EM_JS(void, PageReportWaiting, (const char* text, int length), {
  Module.page.online.waiting(UTF8ToString(text, length));
});

EM_JS(void, PageReportSessionProblem, (const char* problem, int length), {
  Module.page.online.problem(UTF8ToString(problem, length));
});

// The length travels with the pointer because a string_view need not end in a null byte. It counts
// UTF-8 bytes, not characters.
int LengthOf(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

namespace vingurkas::page {

double NowMilliseconds() { return emscripten_get_now(); }

// The C++ stack is suspended until the page's promise settles. The page's events run meanwhile and
// may call into the program, so state read before the wait may have changed after it.
void Wait(double milliseconds) { PageWait(milliseconds); }

std::optional<std::string> Setting(std::string_view name) {
  char* value = PageSetting(name.data(), LengthOf(name));
  // Null means the setting is absent. One that is present but empty comes back as a one-byte copy
  // and gives an empty string instead.
  if (value == nullptr) return std::nullopt;
  return TakeString(value);
}

std::string LocalTimeOfDay() { return TakeString(PageLocalTimeOfDay()); }

void Attach(void* host) { PageAttach(host); }

void ShowPicture(const std::uint8_t* rgba, int width, int height) { PageShowPicture(rgba, width, height); }

AudioClock ReadAudioClock() {
  double values[3] = {};
  PageReadAudioClock(values);
  return {values[0], values[1], values[2]};
}

void WakeSound() { PageWakeSound(); }

void PlaySamples(const float* samples, int count, double first_frame) {
  PagePlaySamples(samples, count, first_frame);
}

void ReportShot(int id, int width, int height, const std::uint8_t* indices, const std::uint8_t* palette_rgb) {
  PageReportShot(id, width, height, indices, palette_rgb);
}

void ReportShotMissed(int id, std::string_view reason) { PageReportShotMissed(id, reason.data(), LengthOf(reason)); }

void ReportEnd(std::string_view how, std::string_view seconds) {
  PageReportEnd(how.data(), LengthOf(how), seconds.data(), LengthOf(seconds));
}

void ReportProblem(std::string_view problem) { PageReportProblem(problem.data(), LengthOf(problem)); }

void ReportSeat(int seat, int seats) { PageReportSeat(seat, seats); }

void ReportWaiting(std::uint8_t seats) {
  const std::string text = seats == 0 ? "" : WaitingText(seats);
  PageReportWaiting(text.data(), LengthOf(text));
}

void ReportSessionProblem(std::string_view problem) {
  PageReportSessionProblem(problem.data(), LengthOf(problem));
}

}  // namespace vingurkas::page
