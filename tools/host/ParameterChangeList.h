/*
 * Declares the containers a host fills with automation for a plug-in's process(): a change list
 * that owns one value queue per parameter, each queue owning its points. Neither object keeps a
 * reference count: addRef and release return 1 and never delete, so an object lives exactly as
 * long as whoever holds it by value. Clear drops every queue between blocks, and Empty lets a
 * caller pass null instead of an empty list.
 */
#pragma once
// The parameter changes a host hands to process(): one queue per parameter, points in order.

#include <utility>
#include <vector>

#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace ferrolith::host {

class ParameterValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
  explicit ParameterValueQueue(Steinberg::Vst::ParamID id) : mId(id) {}
  // Appends without checking order, range or a repeated offset.
  void Add(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value) {
    mPoints.emplace_back(sampleOffset, value);
  }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  // Returns 1 so that a plug-in's reference calls leave ownership with the holder.
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  Steinberg::Vst::ParamID mId;
  // Pairs of (sample offset, value); getPoint's index is the position in this vector.
  std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> mPoints;
};

class ParameterChangeList final : public Steinberg::Vst::IParameterChanges {
public:
  // Adds a point to the parameter's queue, opening the queue when the parameter has none yet.
  void Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);
  void Clear() { mQueues.clear(); }
  // Counts queues, not points, so a queue opened through addParameterData with no points makes the
  // list non-empty.
  bool Empty() const { return mQueues.empty(); }

  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queryIid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  // The order in which parameters were first added sets their indices for getParameterData.
  std::vector<ParameterValueQueue> mQueues;
};

} // namespace ferrolith::host
