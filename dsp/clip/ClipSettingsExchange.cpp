#include "ClipSettingsExchange.h"

namespace ferrolith {

namespace {
// Only the curve itself crosses: the display units run without saturation.
void ToWords(const ClipUnitSettings& s, double* w) {
  w[0] = s.curveType;
  w[1] = s.positiveOn;
  w[2] = s.negativeOn;
  w[3] = s.singleMode;
  w[4] = s.ceilingP_dB;
  w[5] = s.ceilingN_dB;
  w[6] = s.toneP_pct;
  w[7] = s.toneN_pct;
  for (int i = 0; i < 8; ++i) w[8 + i] = s.advanced_pct[static_cast<std::size_t>(i)];
}

ClipUnitSettings FromWords(const double* w) {
  ClipUnitSettings s;
  s.curveType = static_cast<int32_t>(w[0]);
  s.positiveOn = w[1] != 0.0;
  s.negativeOn = w[2] != 0.0;
  s.singleMode = w[3] != 0.0;
  s.ceilingP_dB = w[4];
  s.ceilingN_dB = w[5];
  s.toneP_pct = w[6];
  s.toneN_pct = w[7];
  for (int i = 0; i < 8; ++i) s.advanced_pct[static_cast<std::size_t>(i)] = w[8 + i];
  s.feedback_pct = 0.0;
  s.drive_pct = 0.0;
  s.saturationOn = false;
  s.saturationType = 0;
  return s;
}
} // namespace

void ClipSettingsExchange::Publish(const ClipUnitSettings& s) {
  double w[kNumWords];
  ToWords(s, w);
  // Release stores keep the odd count ahead of every word, so a reader that sees any new word
  // also sees the count change; acquire loads in Read keep the second count read behind them.
  const uint32_t seq = mSequence.load(std::memory_order_relaxed);
  mSequence.store(seq + 1, std::memory_order_relaxed);
  for (int i = 0; i < kNumWords; ++i) mWords[i].store(w[i], std::memory_order_release);
  mSequence.store(seq + 2, std::memory_order_release);
}

bool ClipSettingsExchange::Read(ClipUnitSettings& out) const {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const uint32_t before = mSequence.load(std::memory_order_acquire);
    if (before == 0) return false;
    if (before & 1u) continue;
    double w[kNumWords];
    for (int i = 0; i < kNumWords; ++i) w[i] = mWords[i].load(std::memory_order_acquire);
    if (mSequence.load(std::memory_order_relaxed) == before) {
      out = FromWords(w);
      return true;
    }
  }
  return false;
}

} // namespace ferrolith
