-- Before Ardour's GUI opens the session: two of Ferrolith's lanes hold automation (a flat line
-- far from the values of "Drums / Hard Hit") and are switched to Latch, or to the automation
-- state FERROLITH_LANE_STATE names ("Write", "Touch").
local dir = os.getenv ("FERROLITH_CHECK_DIR")
package.path = dir .. "/?.lua;" .. package.path
local common = require ("common")
local latch = require ("latch-plan")

local state_name = os.getenv ("FERROLITH_LANE_STATE") or "Latch"
local state = ARDOUR.AutoState[state_name]
common.check (state ~= nil, "the lane state " .. state_name .. " is one of Ardour's")

local session, proc = common.load_ferrolith ("editor-check")
local rate = session:nominal_sample_rate ()
for _, lane in ipairs (latch.lanes) do
  local n, j = common.control_index (proc, lane.name)
  local al, cl = ARDOUR.LuaAPI.plugin_automation (proc, n)
  if common.check (not al:isnil (), lane.name .. " has a lane") then
    cl:add (Temporal.timepos_t (0), lane.value, false, true)
    cl:add (Temporal.timepos_t (math.floor (rate * 120)), lane.value, false, true)
    local ac = proc:to_automatable ():automation_control (
      Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, j), false)
    ac:set_automation_state (state)
    common.check (ac:automation_state () == state, lane.name .. " is in " .. state_name)
  end
end
common.check (session:save_state ("", false, false, false, false, false) == 0, "the session saves")
proc = nil
common.close_session ()
common.finish ()
