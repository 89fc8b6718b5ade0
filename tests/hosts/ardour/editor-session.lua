-- A new session with Ferrolith on an audio track, saved for Ardour's GUI to open. Prints the name
-- under which the GUI keeps the state of the plug-in's window: "P-<track id>-<plug-in id>".
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (os.getenv ("FERROLITH_SESSION_DIR"), "editor-check", 48000)
assert (session, "cannot create a session")

local tracks = session:new_audio_track (2, 2, nil, 1, "Clipped", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front ()
common.check (not track:isnil (), "an audio track is created")
local proc = ARDOUR.LuaAPI.new_plugin (session, "Ferrolith", ARDOUR.PluginType.VST3, "")
if not common.check (not proc:isnil (), "Ardour creates Ferrolith by name") then common.finish () end
common.check (track:add_processor_by_index (proc, 0, nil, true) == 0, "Ferrolith goes on the track")
common.check (session:save_state ("", false, false, false, false, false) == 0, "the session saves")
print (string.format ("plug-in window: P-%s-%s", track:to_stateful ():id ():to_s (), proc:to_stateful ():id ():to_s ()))

tracks, track, proc = nil, nil, nil
common.close_session ()
common.finish ()
