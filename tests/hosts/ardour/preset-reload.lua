-- The session saved after the lanes were written, loaded once more: every value is still
-- the preset's, before and while the transport rolls.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")
local preset = require ("hard-hit")

local session, proc = common.load_ferrolith ("editor-check")
common.check_settings (proc, preset, "after reloading")
local rolled = common.roll (session, 0.5)
common.check (rolled > 0, string.format ("the reloaded session rolls (%d samples)", rolled))
common.check_settings (proc, preset, "rolling the reloaded session")
proc = nil
common.close_session ()
common.finish ()
