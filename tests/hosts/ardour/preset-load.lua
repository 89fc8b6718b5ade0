-- Ardour's own presets of Ferrolith, saved as its plug-in window's "+" saves them and loaded
-- while the transport rolls, as its preset list loads them: one saved at another oversampling
-- ("Oversampled quiet": 8x, the first stage 6 dB quieter), one at the same ("Quiet") and one of
-- the plain settings ("Plain"). Ardour loads a preset inside a lock of its own; a plug-in that
-- calls it back from there freezes it, and the load never returns (run-ardour-check's time-out
-- then ends the run). After each load a call of Ardour's returns and the preset's values and
-- level play, and Ardour compensates the preset's latency from its first reading on.
-- The default preset that
-- run-ardour-check writes starts the first instance at 8x; it is removed before the second.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")

AudioEngine:set_backend ("None (Dummy)", "", "")
-- A session of its own, beside the one the other runs save and reload.
local session = create_session (os.getenv ("FERROLITH_SESSION_DIR") .. "-presets", "preset-load", 48000)
assert (session, "cannot create a session")
local tracks = session:new_audio_track (2, 2, nil, 1, "Clipped", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
if not common.check (not track:isnil (), "an audio track is created") then common.finish () end
local sine = ARDOUR.LuaAPI.new_plugin (session, "Ferrolith test sine", ARDOUR.PluginType.Lua, "")
if not common.check (not sine:isnil (), "Ardour loads the test sine generator") then common.finish () end
track:add_processor_by_index (sine, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (sine, 0, 1000)
ARDOUR.LuaAPI.set_processor_param (sine, 1, -20) -- well below every ceiling

local quieter = { name = "Clip0 output volume", value = -6, tolerance = 0.005 }
-- Ardour hands a control's value to the plug-in with its next processing cycle: the preset
-- saved after it must wait for that.
local function set (proc, s)
  local _, index = common.control_index (proc, s.name)
  local ok = index ~= nil and ARDOUR.LuaAPI.set_processor_param (proc, index, s.value)
  ARDOUR.LuaAPI.usleep (200000)
  return ok
end
local function add_ferrolith ()
  local proc = ARDOUR.LuaAPI.new_plugin (session, "Ferrolith", ARDOUR.PluginType.VST3, "")
  if not common.check (not proc:isnil (), "Ardour creates Ferrolith by name") then common.finish () end
  common.check (track:add_processor_by_index (proc, 1, nil, true) == 0, "Ferrolith goes after the generator")
  return proc
end

-- The first instance starts at 8x from the default preset; its preset is saved a stage quieter.
local oversampled = add_ferrolith ()
local latency_8x = oversampled:signal_latency ()
common.check (set (oversampled, quieter), "the first stage is set 6 dB quieter")
local saved_oversampled = oversampled:to_insert ():plugin (0):save_preset ("Oversampled quiet")
common.check (saved_oversampled.valid, "Ardour saves the preset \"Oversampled quiet\"")
track:remove_processor (oversampled, nil, true)
oversampled = nil
os.remove (os.getenv ("FERROLITH_DEFAULT_PRESET"))

local proc = add_ferrolith ()
local plug = proc:to_insert ():plugin (0)
local latency_1x = proc:signal_latency ()
common.check (latency_8x == common.latency_8x and latency_1x < latency_8x,
  string.format ("Ardour compensates %d samples at 8x (expected %d) and %d at the plain settings",
    latency_8x, common.latency_8x, latency_1x))
local saved_plain = plug:save_preset ("Plain")
common.check (set (proc, quieter), "the first stage is set 6 dB quieter")
local saved_quiet = plug:save_preset ("Quiet")
common.check (saved_plain.valid and saved_quiet.valid, "Ardour saves the presets \"Plain\" and \"Quiet\"")
set (proc, { name = quieter.name, value = 0 })

local function peak_db ()
  local meter = track:peak_meter ()
  meter:reset_max ()
  ARDOUR.LuaAPI.usleep (300000)
  return meter:meter_level (0, ARDOUR.MeterType.MeterPeak)
end

session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
local plain_db = peak_db ()
common.check (plain_db > -30 and plain_db < -10, string.format ("the plain settings play the sine (%.2f dBFS)", plain_db))

local function load (record, latency, level_db)
  local name = record.label
  common.check (plug:load_preset (record), "Ardour loads \"" .. name .. "\" while rolling and stays responsive")
  -- A generic control of Ardour's is read, as its GUI reads it: the first call after the load.
  local _, index = common.control_index (proc, quieter.name)
  local value = ARDOUR.LuaAPI.get_processor_param (proc, index, true)
  common.check (math.abs (value - level_db) <= quieter.tolerance,
    string.format ("%s reads %g after \"%s\"", quieter.name, value, name))
  -- Headless Ardour offers no run loop (no editor was opened) and makes no call after its load
  -- returns: the plug-in tells it of the new latency itself.
  local latency_read = common.first_latency_reading (proc)
  common.check (latency_read == latency,
    string.format ("Ardour compensates %d samples at its first reading after \"%s\" (expected %d)",
      latency_read, name, latency))
  local db = peak_db ()
  common.check (math.abs (db - (plain_db + level_db)) < 0.5,
    string.format ("\"%s\" plays at %.2f dBFS (expected %.2f)", name, db, plain_db + level_db))
end
load (saved_quiet, latency_1x, -6)
load (saved_oversampled, common.latency_8x, -6)
load (saved_plain, latency_1x, 0)

session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (200000)
tracks, track, sine, proc, plug = nil, nil, nil, nil, nil
common.close_session ()
common.finish ()
