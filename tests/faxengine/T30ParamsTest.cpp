// Speed tables, DIS/DCS building and decoding, fall-back, the training check
// and the minimum line length.
#include <gtest/gtest.h>

#include "faxengine/T30Params.h"

namespace qvx {
namespace {

// Marks speed indices 1 through highest as locally supported and leaves index 0 and every higher
// index false, so a test can model a modem that stops at a given speed; desiredBps is the upper
// limit decodeDIS applies.
T30Params localUpTo(int highest, int desired) {
  T30Params p;
  for (int i = 1; i <= highest; ++i) p.localSpeeds[size_t(i)] = true;
  p.desiredBps = desired;
  return p;
}

TEST(T30Params, DisFromRemoteChoosesCommonSpeedAndCapabilities) {
  T30Params p = localUpTo(4, 14400);
  // These bytes go to decodeDIS as the remote's offer, and the checks below are what it derives
  // from them for a local side limited to index 4, with the page's own fine and wide flags off.
  const std::uint8_t fif[] = {0x00, 0x4C, 0x51, 0x00};
  decodeDIS(p, fif, sizeof fif, /*pageFine=*/false, /*pageWide=*/false);
  EXPECT_EQ(p.modulationIndex, 4);
  EXPECT_EQ(p.sessionRate, 9600);
  EXPECT_TRUE(p.remoteFine);
  EXPECT_TRUE(p.remoteWide);
  EXPECT_EQ(p.scanTimeCode, 6);
  EXPECT_EQ(p.minLineBytes, 48);  // 40 ms at 9600 bps, standard resolution
  // The remote's offer stops at index 4 as well, so the chosen 9600 is the highest speed both
  // sides share.
  EXPECT_TRUE(p.remoteSpeeds[3] && p.remoteSpeeds[4]);
  EXPECT_FALSE(p.remoteSpeeds[5] || p.remoteSpeeds[6]);
}

TEST(T30Params, DisSpeedIsCappedByDesiredRate) {
  const std::uint8_t v17[] = {0x00, 0x6E, 0xF9, 0x80};  // V.27ter, V.29 and V.17 offered
  struct Case { int desired; int index; };
  // The offer and the six local speeds stay the same and only desiredBps changes; each case
  // expects the highest index whose rate does not exceed it, and a desired 1200 below every table
  // rate still gives index 1.
  for (const Case c : {Case{14400, 6}, Case{12000, 5}, Case{9600, 4}, Case{4800, 2}, Case{1200, 1}}) {
    T30Params p = localUpTo(6, c.desired);
    decodeDIS(p, v17, sizeof v17, true, false);
    EXPECT_EQ(p.modulationIndex, c.index) << c.desired;
  }
}

TEST(T30Params, DcsDecodesIndexResolutionAndModulationText) {
  struct Case { std::uint8_t octet2; int index; bool fine; const char* text; };
  // Only the second octet changes between cases; each case ties it to the speed index, the fine
  // flag and the text form, and the last check ties sessionRate to the rate table for that index.
  for (const Case c : {Case{0x06, 4, false, "96"}, Case{0x46, 4, true, "96"}, Case{0x02, 1, false, "24"},
                       Case{0x0A, 2, false, "48"}, Case{0x0E, 3, false, "72"}, Case{0x62, 6, true, "145"},
                       Case{0x2A, 5, false, "121"}}) {
    T30Params p;
    const std::uint8_t fif[] = {0x00, c.octet2, 0x88, 0x00};
    decodeDCS(p, fif, sizeof fif);
    EXPECT_EQ(p.modulationIndex, c.index) << int(c.octet2);
    EXPECT_EQ(p.sessionFine, c.fine) << int(c.octet2);
    EXPECT_EQ(p.modulationText, c.text) << int(c.octet2);
    EXPECT_EQ(p.sessionRate, modulationRate(c.index));
  }
}

TEST(T30Params, DcsBuiltBySenderRoundTripsThroughDecoding) {
  T30Params sender;
  sender.modulationIndex = 6;
  sender.sessionFine = true;
  sender.scanTimeCode = 0;
  // A fixed expectation for index 6, fine resolution and code 0, so a change in the encoding shows
  // here and not only as a round-trip mismatch.
  EXPECT_EQ(buildDCS(sender, true, false), (T30Fif{0x00, 0x62, 0xF8, 0x00}));
  for (int index = 1; index <= 6; ++index) {
    for (int code : {0, 1, 3, 5, 7}) {
      sender.modulationIndex = index;
      sender.scanTimeCode = code;
      // Width follows the index parity, with even indices wide, so both width settings meet every
      // speed.
      const T30Fif dcs = buildDCS(sender, true, index % 2 == 0);
      T30Params receiver;
      decodeDCS(receiver, dcs.data(), dcs.size());
      EXPECT_EQ(receiver.modulationIndex, index);
      EXPECT_TRUE(receiver.sessionFine);
      EXPECT_EQ(receiver.sessionWide, index % 2 == 0);
      // Compares line times at fine resolution instead of the codes, so a receiver that decodes
      // another code with the same time still passes.
      EXPECT_EQ(scanLineMs(receiver.scanTimeCode, true), scanLineMs(code, true));
    }
  }
}

TEST(T30Params, DisOffersTheReceiversRates) {
  EXPECT_EQ(buildDIS(1), (T30Fif{0x00, 0x42, 0xF9, 0x00}));
  EXPECT_EQ(buildDIS(2), (T30Fif{0x00, 0x4A, 0xF9, 0x00}));
  EXPECT_EQ(buildDIS(4), (T30Fif{0x00, 0x4E, 0xF9, 0x00}));
  EXPECT_EQ(buildDIS(6), (T30Fif{0x00, 0x6E, 0xF9, 0x00}));
  // What a receiver offers is what a sender reading it can choose.
  for (int index = 1; index <= 6; ++index) {
    T30Params sender = localUpTo(6, 14400);
    const T30Fif dis = buildDIS(index);
    decodeDIS(sender, dis.data(), dis.size(), true, true);
    // GE instead of EQ lets the sender pick above the index given to buildDIS; it may never pick
    // below it.
    EXPECT_GE(sender.modulationIndex, index) << index;
    EXPECT_TRUE(sender.remoteFine && sender.remoteWide);
  }
}

TEST(T30Params, SpeedQueryAnswerSetsLocalSpeeds) {
  T30Params p;
  p.localSpeeds[1] = p.localSpeeds[2] = true;
  // The answer lists rates in text form, and modulationIndex follows the highest rate listed (145
  // gives 6), even though only indices 1 and 2 were set beforehand.
  p.readSpeedQuery("24,48,72,73,74,96,97,98,121,122,145,146");
  EXPECT_EQ(p.modulationIndex, 6);
  T30Params q;
  q.localSpeeds[1] = q.localSpeeds[2] = true;
  q.readSpeedQuery("24,48,72,96");
  // With 96 as the highest entry index 4 is chosen, and index 5 stays false because no 121 or 122
  // entry appears.
  EXPECT_EQ(q.modulationIndex, 4);
  EXPECT_FALSE(q.localSpeeds[5]);
  T30Params r;
  r.readSpeedQuery("OK");  // not a list: nothing changes
  // Index 1 is the value a fresh T30Params holds, so this shows the default left in place.
  EXPECT_EQ(r.modulationIndex, 1);
}

TEST(T30Params, FallBackStepsThroughCommonSpeedsToNone) {
  T30Params p = localUpTo(4, 14400);
  // remoteSpeeds is indexed like localSpeeds with slot 0 unused, so both sides share indices 1 to
  // 4.
  p.remoteSpeeds = {false, true, true, true, true, false, false};
  p.modulationIndex = 4;
  std::vector<int> rates;
  while (p.fallBack()) rates.push_back(p.sessionRate);
  EXPECT_EQ(rates, (std::vector<int>{7200, 4800, 2400}));
  EXPECT_EQ(p.modulationIndex, 1);  // an FTT at 2400 leaves nothing lower
}

TEST(T30Params, MinimumLineBytes) {
  struct Case { int code; bool fine; int rate; int bytes; };
  // Each expected count is sessionRate times a line time in ms divided by 8000: 9600 × 40 / 8000 =
  // 48 for code 6 standard, 24 for code 6 fine and for code 5 standard, 2400 × 40 / 8000 = 12 for
  // code 7 fine, 14400 × 10 / 8000 = 18 for code 2 standard, and 0 for code 0.
  for (const Case c : {Case{5, false, 9600, 24}, Case{6, false, 9600, 48}, Case{6, true, 9600, 24},
                       Case{0, true, 14400, 0}, Case{7, true, 2400, 12}, Case{2, false, 14400, 18}}) {
    T30Params p;
    p.scanTimeCode = c.code;
    p.sessionFine = c.fine;
    p.sessionRate = c.rate;
    p.recomputeMinLineBytes();
    EXPECT_EQ(p.minLineBytes, c.bytes) << c.code << " " << c.rate;
  }
}

TEST(T30Params, TrainingCheckCountsNonZeroShare) {
  // Feeds zeros, then non-zero filler, then 0x10 and 0x03. Only the final byte gives a verdict,
  // and it is not counted, so each ratio below has one non-zero byte more than the arguments (the
  // 0x10) and 1001 bytes in total.
  auto run = [](int zeros, int nonZero) {
    TrainingCheck check;
    for (int i = 0; i < zeros; ++i) EXPECT_EQ(check.feed(0x00), TrainingCheck::Continue);
    for (int i = 0; i < nonZero; ++i) check.feed(0x55);
    EXPECT_EQ(check.feed(0x10), TrainingCheck::Continue);
    return check.feed(0x03);
  };
  // Good at 5 percent and Failed at 15 percent put the pass limit somewhere between those two
  // shares.
  EXPECT_EQ(run(950, 50), TrainingCheck::Good);     // 51 * 100 / 1001 = 5
  EXPECT_EQ(run(850, 150), TrainingCheck::Failed);  // 151 * 100 / 1001 = 15
  EXPECT_EQ(run(0, 0), TrainingCheck::Failed);      // the DLE alone is all non-zero
}

TEST(T30Params, Class2ReportsReadByPosition) {
  T30Params p;
  // Fields are read by position: the checks tie the first to fine, the second to the rate (5 gives
  // 14400, 3 gives 9600), the third to width, the sixth to ECM and the last to the scan-time code,
  // from which minLineBytes is set (18 here).
  readClass2Params(p, "1,5,1,2,0,1,0,3");
  EXPECT_TRUE(p.sessionFine && p.remoteFine);
  EXPECT_EQ(p.sessionRate, 14400);
  EXPECT_TRUE(p.sessionWide && p.remoteWide);
  EXPECT_TRUE(p.sessionEcm);
  EXPECT_EQ(p.scanTimeCode, 3);
  EXPECT_EQ(p.minLineBytes, 18);
  // A second report with zeros clears every flag the first one set, so no earlier value survives.
  readClass2Params(p, "0,3,0,2,0,0,0,0");
  EXPECT_FALSE(p.sessionFine || p.sessionWide || p.sessionEcm);
  EXPECT_EQ(p.sessionRate, 9600);
}

TEST(T30Params, RateTables) {
  EXPECT_EQ(longModulationText(5), "121");
  EXPECT_EQ(shortModulationText(5), "122");
  EXPECT_EQ(shortModulationText(6), "146");
  // Index 0 has rate 0, so when no speed is chosen there is no rate.
  EXPECT_EQ(modulationRate(0), 0);
  EXPECT_EQ(class2RateChar(14400), '5');
  EXPECT_EQ(class2RateChar(9600), '3');
  // A rate missing from the table, such as 1234, gives '3', the same as 9600.
  EXPECT_EQ(class2RateChar(1234), '3');
}

}  // namespace
}  // namespace qvx
