/*
 * Maps a parameter index to pointers into GlobalSettings through its row's member pointers: global
 * rows address g itself, and staged rows address one clipStage entry.
 */
#include "SettingsMirror.h"

#include <cstddef>

#include "ParamRow.h"

namespace ferrolith {

namespace {

template <class Settings>
MirrorField FieldIn(Settings& settings, const MirrorMember<Settings>& member) {
  return {member.asInt ? &(settings.*member.asInt) : nullptr, member.asDouble ? &(settings.*member.asDouble) : nullptr};
}

} // namespace

MirrorField MirrorFieldOf(GlobalSettings& g, int paramIdx) {
  const ParamRow* row = ParamRowOf(paramIdx);
  // An unknown index gives an empty field, whose Get reads 0.
  if (!row) return {};
  if (row->stage < 0) return FieldIn(g, row->globalMirror);
  return FieldIn(g.clipStage[static_cast<std::size_t>(row->stage)], row->stageMirror);
}

} // namespace ferrolith
