-- A session of its own (beside the one save-session.lua saves) whose instance plays the
-- three-band linear-phase crossover (from the default preset
-- run-ardour-check writes: neither switch is automatable), rolled and saved for the reload.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (os.getenv ("FERROLITH_SESSION_DIR") .. "-linear", "linear-check", 48000)
assert (session, "cannot create a session")
local tracks = session:new_audio_track (2, 2, nil, 1, "Clipped", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
if not common.check (not track:isnil (), "an audio track is created") then common.finish () end
local proc = ARDOUR.LuaAPI.new_plugin (session, "Ferrolith", ARDOUR.PluginType.VST3, "")
if not common.check (not proc:isnil (), "Ardour creates Ferrolith by name") then common.finish () end
common.check (track:add_processor_by_index (proc, 0, nil, true) == 0, "Ferrolith goes on the track")

local rolled = common.roll (session, 1)
common.check (rolled > 0, string.format ("the transport rolls (%d samples)", rolled))
common.check (proc:signal_latency () == common.latency_linear,
  string.format ("Ardour compensates %d samples with the linear-phase crossover (expected %d)",
    proc:signal_latency (), common.latency_linear))
common.check (session:save_state ("", false, false, false, false, false) == 0, "the session saves")
tracks, track, proc = nil, nil, nil
common.close_session ()
common.finish ()
