/*
 * Moves the idle tick's timer between host run loops, keeping one counted reference to the loop it
 * runs on; Stop unregisters it, releases that reference and clears provider and source.
 */
#include "IdleTimer.h"

namespace iplug::vst3 {

using namespace Steinberg;

bool IdleTimer::RunOn(FUnknown* provider, Source source, int intervalMs) {
  if (!provider) return false;
  Linux::IRunLoop* loop = nullptr;
  if (provider->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || !loop)
    return false;
  if (loop == mRunLoop) {
    // Offered again by another object (Ardour's frame and component handler are one).
    loop->release();
  } else {
    if (loop->registerTimer(this, static_cast<Linux::TimerInterval>(intervalMs)) != kResultOk) {
      loop->release();
      return false;
    }
    // Only after the new loop took the timer, so a refusal above leaves the old registration
    // running.
    Stop();
    mRunLoop = loop;
  }
  mProvider = provider;
  mSource = source;
  return true;
}

void IdleTimer::Stop() {
  if (!mRunLoop) return;
  mRunLoop->unregisterTimer(this);
  mRunLoop->release();
  mRunLoop = nullptr;
  mProvider = nullptr;
  mSource = Source::kNone;
}

} // namespace iplug::vst3
