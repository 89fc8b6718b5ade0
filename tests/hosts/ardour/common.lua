-- Helpers both Ardour runs share. Results are printed as "ok:" / "FAIL:" lines, and a failure
-- ends the run with exit code 1 through assert.
local common = {}
local failures = 0

function common.check (ok, what)
  if ok then
    print ("ok: " .. what)
  else
    print ("FAIL: " .. what)
    failures = failures + 1
  end
  return ok
end

function common.finish ()
  print (string.format ("%d failed", failures))
  assert (failures == 0, "some Ardour checks failed")
end

-- Ardour numbers a plug-in's controls its own way (it leaves out what the host cannot
-- automate), so controls are found by their display name.
function common.control_index (proc, name)
  local plug = proc:to_insert ():plugin (0)
  local n = 0
  for j = 0, plug:parameter_count () - 1 do
    if plug:parameter_is_control (j) and plug:parameter_is_input (j) then
      if plug:parameter_label (j) == name then return n, j end
      n = n + 1
    end
  end
  return nil
end

function common.ferrolith_on (track)
  for i = 0, 16 do
    local proc = track:nth_plugin (i)
    if proc:isnil () then return nil end
    if proc:display_name () == "Ferrolith" then return proc end
  end
  return nil
end

-- Loads the saved session NAME (from the session folder, its name followed by SUFFIX when
-- given) and finds Ferrolith on its "Clipped" track; the run ends when either is missing.
function common.load_ferrolith (name, suffix)
  AudioEngine:set_backend ("None (Dummy)", "", "")
  local session = load_session (os.getenv ("FERROLITH_SESSION_DIR") .. (suffix or ""), name)
  assert (session, "cannot load the session")
  local track = session:route_by_name ("Clipped")
  if not common.check (not track:isnil (), "the track is back") then common.finish () end
  local proc = common.ferrolith_on (track)
  if not common.check (proc ~= nil, "Ferrolith is back on the track") then common.finish () end
  return session, proc
end

function common.check_settings (proc, settings, when)
  for _, s in ipairs (settings) do
    local _, index = common.control_index (proc, s.name)
    if common.check (index ~= nil, s.name .. " is listed (" .. when .. ")") then
      local value = ARDOUR.LuaAPI.get_processor_param (proc, index, true)
      common.check (math.abs (value - s.value) <= s.tolerance + 1e-9,
        string.format ("%s reads %g, set %g (%s)", s.name, value, s.value, when))
    end
  end
end

-- What 8x oversampling delays the sound by at 48 kHz, the rate of every session here.
common.latency_8x = 104

-- What the three-band linear-phase crossover delays the sound by, at every oversampling factor
-- up to 8x at 48 kHz.
common.latency_linear = 3072

-- Ardour reads a plug-in's latency when it activates it and when the plug-in says it changed.
-- Headless it offers no run loop and, after a state it restores inside its own calls, makes no
-- call the plug-in may answer: the plug-in tells it from a thread of its own once Ardour's calls
-- have returned, within 100 ms of the new sound playing (which may wait for its preparation:
-- the linear-phase split's takes longest). Ardour's first reading of what it compensates is
-- made half a second on, with no change of buffer size or any other call meanwhile.
function common.first_latency_reading (proc)
  ARDOUR.LuaAPI.usleep (500000)
  return proc:signal_latency ()
end

function common.roll (session, seconds)
  local start = session:transport_sample ()
  session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (seconds * 1000000)
  local rolled = session:transport_sample () - start
  session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (200000)
  return rolled
end

-- Ardour's Lua tool frees the session in close_session (), but a track or plug-in the script
-- still holds is destroyed only with the Lua state, later, and then reaches into the freed
-- session: heap corruption at exit, now and then. Callers drop their references first; this
-- collects them while the session still stands, then closes it.
function common.close_session ()
  collectgarbage ()
  collectgarbage ()
  close_session ()
end

return common
