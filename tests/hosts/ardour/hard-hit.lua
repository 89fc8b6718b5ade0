-- The factory preset "Drums / Hard Hit" as Ardour shows it: the values of the controls it sets
-- that Ardour may automate, plain units, with how far a read-back value may lie (half a step).
return {
  { name = "Finisher mode",      value = 1,          tolerance = 0 },      -- a switch
  { name = "MB co freq 2",       value = 4154.18115, tolerance = 0.5 },    -- Hz
  { name = "Clip0 input volume", value = 10.51877,   tolerance = 0.005 },  -- dB
  { name = "Clip0 mode",         value = 2,          tolerance = 0 },      -- "Exp" of a list
  { name = "Clip0 dual mode",    value = 1,          tolerance = 0 },      -- a switch
  { name = "Clip0 ceiling P",    value = -1.0,       tolerance = 0.005 },  -- dBFS
  { name = "Clip0 tone P",       value = 61.8,       tolerance = 0.05 },   -- %
  { name = "Clip2 mix",          value = 50.76853,   tolerance = 0.05 },   -- %
}
