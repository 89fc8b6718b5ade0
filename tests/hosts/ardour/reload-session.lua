-- Second run: loads the saved session and expects Ferrolith with every value set before, and
-- Ardour compensating the 8x latency the restored state plays once it sets processing up again.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")
local settings = require ("settings")

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = load_session (os.getenv ("FERROLITH_SESSION_DIR"), "ferrolith-check")
assert (session, "cannot load the session")

local track = session:route_by_name ("Clipped")
if not common.check (not track:isnil (), "the track is back") then common.finish () end
local proc = common.ferrolith_on (track)
if not common.check (proc ~= nil, "Ferrolith is back on the track") then common.finish () end

common.check_settings (proc, settings, "after reloading")
local rolled = common.roll (session, 1)
common.check (rolled > 0, string.format ("the reloaded session rolls (%d samples)", rolled))
common.check_settings (proc, settings, "after rolling the reloaded session")
-- Ardour activates the instance before it restores its state and makes no call after the
-- restore that may tell it (its state calls and value writes come from inside its own load):
-- what it compensates until it next sets processing up is shown, not checked.
print (string.format ("shown: Ardour compensates %d samples after reloading and rolling", proc:signal_latency ()))
common.set_processing_up_again ()
common.check (proc:signal_latency () == common.latency_8x,
  string.format ("Ardour compensates %d samples once it sets processing up again (expected %d)",
    proc:signal_latency (), common.latency_8x))
track, proc = nil, nil
common.close_session ()
common.finish ()
