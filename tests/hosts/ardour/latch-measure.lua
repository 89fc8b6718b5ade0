-- After Ardour's GUI rolled, stepped to "Drums / Hard Hit" in Ferrolith's editor and stopped:
-- what the lanes hold now, along the time line, in which automation state they were saved, and
-- what the plug-in plays back from them.
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")
local latch = require ("latch-plan")

local session, proc = common.load_ferrolith ("editor-check")
local rate = session:nominal_sample_rate ()
for _, lane in ipairs (latch.lanes) do
  local n, index = common.control_index (proc, lane.name)
  local al, cl = ARDOUR.LuaAPI.plugin_automation (proc, n)
  local line = {}
  for tenth = 0, 100, 5 do
    line[#line + 1] = string.format ("%.1fs=%g", tenth / 10, cl:eval (Temporal.timepos_t (math.floor (rate * tenth / 10))))
  end
  print (string.format ("lane %s (%d points): %s", lane.name, cl:size (),
    table.concat (line, " ")))
  local ac = proc:to_automatable ():automation_control (
    Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
  print (string.format ("lane %s state after the pass: %s", lane.name, ARDOUR.AutoState.Write == ac:automation_state ()
    and "Write" or ARDOUR.AutoState.Touch == ac:automation_state () and "Touch"
    or ARDOUR.AutoState.Latch == ac:automation_state () and "Latch" or "other"))
  print (string.format ("plug-in %s at load: %g", lane.name, ARDOUR.LuaAPI.get_processor_param (proc, index, true)))
end
common.roll (session, 3)
for _, lane in ipairs (latch.lanes) do
  local _, index = common.control_index (proc, lane.name)
  print (string.format ("plug-in %s after rolling 3 s from the start: %g", lane.name,
    ARDOUR.LuaAPI.get_processor_param (proc, index, true)))
end
proc = nil
common.close_session ()
common.finish ()
