#pragma once
// The room ahead of the score meters' writing in their histories, made resident by a worker
// of the engine. Each history holds an hour of hops and is left unwritten until the hops
// come near (most of it a session never reaches): as the writing moves on, the blocks ask for
// the room ahead (ScoreMeter::HistoryRoomAhead, of every clip stage's meters), so that the audio
// thread never makes a fresh page of it resident. The worker populates the room in place
// (PopulateInPlace), leaving what it holds as it is while the audio thread writes beside it;
// nothing is built or handed back.

#include "DesignWorker.h"
#include "LargePages.h"
#include "PreparedFactor.h"
#include "WorkRoom.h"

namespace ferrolith {

struct HistoryRoomPopulation {
  static constexpr bool kQuick = true;
  void Design(const MeterRooms& rooms) {
    for (const WorkRoom& room : rooms) PopulateInPlace(room.data, room.bytes);
  }
  // Holds nothing: each request has its room populated (at once where it is resident already).
  bool Matches(const MeterRooms& /*rooms*/) const { return false; }
  void Release() {}
};

using HistoryRoomWorker = DesignWorker<HistoryRoomPopulation, MeterRooms>;

} // namespace ferrolith
