-- After Ardour's GUI saved the session with Drums / Hard Hit chosen in Ferrolith's editor: the
-- reloaded session holds the preset's values; every lane of the plug-in switched to Touch, then
-- to Write, while the transport rolls keeps them (a host that never heard of the preset replays
-- its stale values then), and the session saves again.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")
local preset = require ("hard-hit")

local session, proc = common.load_ferrolith ("editor-check")
common.check_settings (proc, preset, "as the GUI saved them")
-- Typed into the mix knob's entry and committed with Return; the entry after it was cancelled.
common.check_settings (proc, { { name = "Clip0 mix", value = 42, tolerance = 0.05 } }, "typed in the GUI")

local function set_lanes (state)
  local plug = proc:to_insert ():plugin (0)
  local automatable = proc:to_automatable ()
  local lanes = 0
  for j = 0, plug:parameter_count () - 1 do
    if plug:parameter_is_control (j) and plug:parameter_is_input (j) then
      local ac = automatable:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, j), false)
      if not ac:isnil () then
        ac:set_automation_state (state)
        lanes = lanes + 1
      end
    end
  end
  return lanes
end

session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)
common.check (set_lanes (ARDOUR.AutoState.Touch) == 130, "every lane switches to Touch while rolling")
ARDOUR.LuaAPI.usleep (500000)
common.check_settings (proc, preset, "with the lanes in Touch")
set_lanes (ARDOUR.AutoState.Write)
ARDOUR.LuaAPI.usleep (500000)
session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (300000)
common.check_settings (proc, preset, "after writing the lanes while rolling")
set_lanes (ARDOUR.AutoState.Play)
local rolled = common.roll (session, 0.5)
common.check (rolled > 0, "the written lanes play back")
common.check_settings (proc, preset, "playing the written lanes back")

common.check (session:save_state ("", false, false, false, false, false) == 0, "the session saves")
proc = nil
common.close_session ()
common.finish ()
