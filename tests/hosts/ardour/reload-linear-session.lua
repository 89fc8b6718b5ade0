-- The session saved with the linear-phase crossover, reloaded without the default preset:
-- Ardour restores the state after activating the instance, and compensates the crossover's
-- latency from its first reading on, before and after rolling, with no buffer change.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")

local session, proc = common.load_ferrolith ("linear-check", "-linear")
local latency = common.first_latency_reading (proc)
common.check (latency == common.latency_linear,
  string.format ("Ardour compensates %d samples at its first reading after the reload (expected %d)",
    latency, common.latency_linear))
local rolled = common.roll (session, 1)
common.check (rolled > 0, string.format ("the reloaded session rolls (%d samples)", rolled))
common.check (proc:signal_latency () == common.latency_linear,
  string.format ("Ardour compensates %d samples after rolling the reloaded session (expected %d)",
    proc:signal_latency (), common.latency_linear))
proc = nil
common.close_session ()
common.finish ()
