/*
 * Runs tone start and cut events through a ToneTimeline and checks which stretches of sound are
 * left, then checks the text log made from them. Events go in through Take, one batch or several,
 * and come out through Tones as tones with a start, an end and a frequency. Times are whole units,
 * kBaseRateHz of them to the second.
 */
#include "host/heard_tones.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"

namespace vingurkas {
namespace {

// A tone's length is given in periods of P units, so 33 periods from unit 100 end at 100 + 33 * P.
constexpr VirtualTime P = kTonePeriodUnits;

ToneEvent Start(VirtualTime at, int frequency, std::uint32_t periods) {
  return {ToneEvent::Kind::Start, at, frequency, periods};
}
ToneEvent Cut(VirtualTime at) { return {ToneEvent::Kind::Cut, at, 0, 0}; }

struct Heard {
  VirtualTime start;
  VirtualTime end;
  int frequency;
  friend bool operator==(const Heard&, const Heard&) = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "{" << h.start << ".." << h.end << " " << h.frequency << " Hz}";
}

// Keeps only start, end and frequency, so a failure here is about what sounds, not about the
// length asked for.
std::vector<Heard> HeardOf(const ToneTimeline& timeline) {
  std::vector<Heard> heard;
  for (const HeardTone& tone : timeline.Tones()) heard.push_back({tone.start, tone.end, tone.frequency});
  return heard;
}

TEST(ToneTimeline, CutsEndWhatSoundsAndDropWhatHasNotStarted) {
  struct Case {
    const char* what;
    std::vector<ToneEvent> events;
    std::vector<Heard> heard;
  };
  const Case cases[] = {
      {"a tone sounds its full length", {Start(100, 1000, 33)}, {{100, 100 + 33 * P, 1000}}},
      {"a cut stops it", {Start(100, 1000, 33), Cut(5000)}, {{100, 5000, 1000}}},
      {"a cut after its end changes nothing", {Start(100, 1000, 2), Cut(100 + 2 * P)}, {{100, 100 + 2 * P, 1000}}},
      {"a queued tone cut before its start never sounds",
       {Start(0, 800, 73), Start(73 * P, 800, 73), Cut(1000)},
       {{0, 1000, 800}}},
      {"a tone cut at its very start never sounds", {Start(0, 800, 5), Start(5 * P, 900, 5), Cut(5 * P)},
       {{0, 5 * P, 800}}},
      {"tones after a cut sound again", {Start(0, 800, 5), Cut(10), Start(20, 900, 1)}, {{0, 10, 800}, {20, 20 + P, 900}}},
  };
  for (const Case& c : cases) {
    ToneTimeline timeline;
    timeline.Take(c.events);
    EXPECT_EQ(HeardOf(timeline), c.heard) << c.what;
  }
}

// Each Take here brings one event, so the cut at 80 * P arrives after the tone it shortens was
// already taken. That tone, due to run from 73 * P to 146 * P, must still end at 80 * P.
TEST(ToneTimeline, EventsTakenAcrossSyncPointsGiveTheSameTimeline) {
  const std::vector<ToneEvent> events = {Start(0, 800, 73), Start(73 * P, 600, 73), Cut(80 * P), Start(90 * P, 500, 1)};
  ToneTimeline at_once;
  at_once.Take(events);
  ToneTimeline one_by_one;
  for (const ToneEvent& event : events) one_by_one.Take({event});
  EXPECT_EQ(HeardOf(one_by_one), HeardOf(at_once));
  EXPECT_EQ(HeardOf(at_once), (std::vector<Heard>{{0, 73 * P, 800}, {73 * P, 80 * P, 600}, {90 * P, 91 * P, 500}}));
}

TEST(ToneLog, OneLinePerToneWithItsStartFrequencyAndLength) {
  ToneTimeline timeline;
  timeline.Take({Start(1, 4000, 19), Start(kBaseRateHz / 2, 37, 65535), Cut(kBaseRateHz), Start(2 * kBaseRateHz - 1, 0, 1)});
  // The log keeps the length as asked, cut or not; a unit is 0.838 us.
  EXPECT_EQ(FormatToneLog(timeline.Tones()),
            "0.000001 4000 19\n"
            "0.500000 37 65535\n"
            "1.999999 0 1\n");
}

TEST(ToneLog, ReportSecondsRoundToSixDecimals) {
  // The last stamp is about 1.19e15 units, too large for 32 bits, so the product is formed in
  // VirtualTime.
  const std::pair<VirtualTime, const char*> cases[] = {
      {0, "0.000000"},
      {2, "0.000002"},                                  // 1.676 us
      {kBaseRateHz - 1, "0.999999"},                    // 0.99999916
      {3600 * kBaseRateHz + 596590, "3600.500000"},
      {VirtualTime{1000000000} * kBaseRateHz + 7, "1000000000.000006"},  // 5.87 us
  };
  for (const auto& [at, text] : cases) EXPECT_EQ(FormatReportSeconds(at), text) << at;
}

}  // namespace
}  // namespace vingurkas
