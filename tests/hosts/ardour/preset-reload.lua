-- The session saved after the lanes were written, loaded once more: every value is still
-- the preset's, before and while the transport rolls.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")
local preset = require ("hard-hit")

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = load_session (os.getenv ("FERROLITH_SESSION_DIR"), "editor-check")
assert (session, "cannot load the session")
local track = session:route_by_name ("Clipped")
if not common.check (not track:isnil (), "the track is back") then common.finish () end
local proc = common.ferrolith_on (track)
if not common.check (proc ~= nil, "Ferrolith is back on the track") then common.finish () end
common.check_settings (proc, preset, "after reloading")
local rolled = common.roll (session, 0.5)
common.check (rolled > 0, string.format ("the reloaded session rolls (%d samples)", rolled))
common.check_settings (proc, preset, "rolling the reloaded session")
track, proc = nil, nil
common.close_session ()
common.finish ()
