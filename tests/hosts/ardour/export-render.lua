-- Exports a steady sine from a track's generator through Ardour's own export of the session's
-- master: first alone ("dry.wav", the input ferrolith-render gets), then through a fresh
-- Ferrolith for each case of settings ("CASE.wav"). The cases come from the calling script, one
-- "CASE|NAME=VALUE" a line in plain units, so the same list drives ferrolith-render.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")

local rate = tonumber (os.getenv ("FERROLITH_RATE"))
local seconds = tonumber (os.getenv ("FERROLITH_SECONDS"))
local frequency = tonumber (os.getenv ("FERROLITH_SINE_HZ"))
local float_wav_preset = "51d7ddaa-2b25-4558-8d6c-14fbdeb0f290"  -- export/ferrolith-float.preset

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (os.getenv ("FERROLITH_SESSION_DIR"), "ferrolith-render", rate)
assert (session, "cannot create a session")
common.check (session:nominal_sample_rate () == rate, string.format ("the session runs at %d Hz", rate))

local tracks = session:new_audio_track (2, 2, nil, 1, "Clipped", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
if not common.check (not track:isnil (), "an audio track is created") then common.finish () end

local sine = ARDOUR.LuaAPI.new_plugin (session, "Ferrolith test sine", ARDOUR.PluginType.Lua, "")
if not common.check (not sine:isnil (), "Ardour loads the test sine generator") then common.finish () end
common.check (track:add_processor_by_index (sine, 0, nil, true) == 0, "the sine generator goes first on the track")
ARDOUR.LuaAPI.set_processor_param (sine, 0, frequency)
ARDOUR.LuaAPI.set_processor_param (sine, 1, 0)

local function export (name)
  local job = session:simple_export ()
  job:set_name (name)
  job:set_folder (os.getenv ("FERROLITH_EXPORT_DIR"))
  job:set_range (0, seconds * rate)
  common.check (job:set_preset (float_wav_preset), "Ardour knows the float WAV export preset (" .. name .. ")")
  common.check (job:check_outputs (), "the export has an output to write (" .. name .. ")")
  common.check (job:run_export (), "Ardour's export runs to its end (" .. name .. ")")
end
export ("dry")

local cases = {}
for line in string.gmatch (os.getenv ("FERROLITH_RENDER_CASES"), "[^\n]+") do
  local case, name, value = string.match (line, "^(.-)|(.-)=(.*)$")
  if #cases == 0 or cases[#cases].name ~= case then table.insert (cases, { name = case, settings = {} }) end
  table.insert (cases[#cases].settings, { name = name, value = tonumber (value), tolerance = 0.005 })
end

-- Each case starts from a fresh instance, so no setting of an earlier case lingers.
for _, case in ipairs (cases) do
  local proc = ARDOUR.LuaAPI.new_plugin (session, "Ferrolith", ARDOUR.PluginType.VST3, "")
  if not common.check (not proc:isnil (), "Ardour creates Ferrolith by name (" .. case.name .. ")") then common.finish () end
  common.check (track:add_processor_by_index (proc, 1, nil, true) == 0, "Ferrolith goes after the generator (" .. case.name .. ")")
  for _, s in ipairs (case.settings) do
    local _, index = common.control_index (proc, s.name)
    if common.check (index ~= nil, s.name .. " is listed") then
      common.check (ARDOUR.LuaAPI.set_processor_param (proc, index, s.value), string.format ("%s takes %g", s.name, s.value))
    end
  end
  common.check_settings (proc, case.settings, "before exporting " .. case.name)
  export (case.name)
  common.check (track:remove_processor (proc, nil, true) == 0, "Ferrolith comes off the track (" .. case.name .. ")")
end
tracks, track, sine = nil, nil, nil
common.close_session ()
common.finish ()
