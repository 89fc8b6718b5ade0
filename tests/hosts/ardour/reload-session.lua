-- Second run: loads the saved session and expects Ferrolith with every value set before, and
-- Ardour compensating the 8x latency the restored state plays from its first reading on.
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

-- Ardour activates the instance before it restores its state (at 8x) and makes no call after
-- the restore: the plug-in tells it of the new latency itself.
local latency = common.first_latency_reading (proc)
common.check (latency == common.latency_8x,
  string.format ("Ardour compensates %d samples at its first reading after the reload (expected %d)",
    latency, common.latency_8x))
common.check_settings (proc, settings, "after reloading")
local rolled = common.roll (session, 1)
common.check (rolled > 0, string.format ("the reloaded session rolls (%d samples)", rolled))
common.check_settings (proc, settings, "after rolling the reloaded session")
common.check (proc:signal_latency () == common.latency_8x,
  string.format ("Ardour compensates %d samples after rolling the reloaded session (expected %d)",
    proc:signal_latency (), common.latency_8x))
track, proc = nil, nil
common.close_session ()
common.finish ()
