/*
 * Implements the host-side parameter change containers. ParameterValueQueue keeps one parameter's
 * (sample offset, value) points in the order they were added. ParameterChangeList keeps one queue
 * per parameter id, finds a queue by linear search and creates it on first use. Its Add goes
 * through addParameterData and then addPoint.
 */
#include "ParameterChangeList.h"

namespace ferrolith::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API ParameterValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  // With no points, every index fails here.
  if (index < 0 || index >= getPointCount()) return kInvalidArgument;
  sampleOffset = mPoints[static_cast<size_t>(index)].first;
  value = mPoints[static_cast<size_t>(index)].second;
  return kResultOk;
}

tresult PLUGIN_API ParameterValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  // The reported index is the position before the append: a queue with 3 points returns 3. Offsets
  // are neither sorted nor checked.
  index = getPointCount();
  Add(sampleOffset, value);
  return kResultOk;
}

tresult PLUGIN_API ParameterValueQueue::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, IParamValueQueue::iid) ||
      FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
    *obj = static_cast<IParamValueQueue*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void ParameterChangeList::Add(ParamID id, int32 sampleOffset, ParamValue value) {
  int32 index = 0;
  // index first receives the queue's position and is then overwritten with the point's position;
  // both are discarded.
  addParameterData(id, index)->addPoint(sampleOffset, value, index);
}

IParamValueQueue* PLUGIN_API ParameterChangeList::getParameterData(int32 index) {
  return index >= 0 && index < getParameterCount() ? &mQueues[static_cast<size_t>(index)] : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChangeList::addParameterData(const ParamID& id, int32& index) {
  // The search keeps one queue per id, so a repeated id gets the queue it already has.
  for (size_t i = 0; i < mQueues.size(); ++i)
    if (mQueues[i].getParameterId() == id) {
      index = static_cast<int32>(i);
      return &mQueues[i];
    }
  index = getParameterCount();
  // emplace_back may move the existing queues, so earlier pointers stay valid only until a new
  // parameter is added.
  mQueues.emplace_back(id);
  return &mQueues.back();
}

tresult PLUGIN_API ParameterChangeList::queryInterface(const TUID queryIid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(queryIid, IParameterChanges::iid) ||
      FUnknownPrivate::iidEqual(queryIid, FUnknown::iid)) {
    *obj = static_cast<IParameterChanges*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

} // namespace ferrolith::host
