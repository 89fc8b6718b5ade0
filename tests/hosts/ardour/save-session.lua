-- First run: a new session with Ferrolith on an audio track, parameters set in plain units,
-- a short roll, then saved. The instance starts at 8x from the default preset run-ardour-check
-- writes ("OS mode" is not automatable, so Ardour's controls cannot set it).
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")
local settings = require ("settings")

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (os.getenv ("FERROLITH_SESSION_DIR"), "ferrolith-check", 48000)
assert (session, "cannot create a session")

local tracks = session:new_audio_track (2, 2, nil, 1, "Clipped", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
common.check (not track:isnil (), "an audio track is created")

local proc = ARDOUR.LuaAPI.new_plugin (session, "Ferrolith", ARDOUR.PluginType.VST3, "")
if not common.check (not proc:isnil (), "Ardour creates Ferrolith by name") then common.finish () end
common.check (track:add_processor_by_index (proc, 0, nil, true) == 0, "Ferrolith goes on the track")

-- Ardour offers only what the host may automate: the 120 stage parameters and 10 globals.
local plug = proc:to_insert ():plugin (0)
local inputs = 0
for j = 0, plug:parameter_count () - 1 do
  if plug:parameter_is_control (j) and plug:parameter_is_input (j) then inputs = inputs + 1 end
end
common.check (inputs == 130, string.format ("Ardour lists the 130 automatable controls (got %d)", inputs))

for _, s in ipairs (settings) do
  local _, index = common.control_index (proc, s.name)
  if common.check (index ~= nil, s.name .. " is listed") then
    common.check (ARDOUR.LuaAPI.set_processor_param (proc, index, s.value), string.format ("%s takes %g", s.name, s.value))
  end
end
common.check_settings (proc, settings, "just set")

local rolled = common.roll (session, 1)
common.check (rolled > 0, string.format ("the transport rolls (%d samples)", rolled))
common.check (proc:active (), "Ferrolith is still active after rolling")
common.check_settings (proc, settings, "after rolling")
-- The default preset run-ardour-check wrote starts the instance at 8x, which the session keeps.
common.check (proc:signal_latency () == common.latency_8x,
  string.format ("Ardour compensates %d samples at 8x (expected %d)", proc:signal_latency (), common.latency_8x))

common.check (session:save_state ("", false, false, false, false, false) == 0, "the session saves")
tracks, track, proc, plug = nil, nil, nil, nil
common.close_session ()
common.finish ()
