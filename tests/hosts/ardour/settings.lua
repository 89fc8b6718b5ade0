-- The parameters both runs agree on: display name, plain value (the unit Ardour shows) and how
-- far a read-back value may lie from it (half a step of the parameter).
return {
  { name = "Clip0 input volume", value = 6.0,   tolerance = 0.005 },  -- dB
  { name = "Clip0 ceiling P",    value = -3.0,  tolerance = 0.005 },  -- dBFS
  { name = "Finisher mode",      value = 1,     tolerance = 0 },      -- a switch
  { name = "Clip1 mode",         value = 3,     tolerance = 0 },      -- "Clip Pro" of a list
  { name = "MB co freq 1",       value = 500,   tolerance = 0.5 },    -- Hz on a fourth-power curve
  { name = "MB output volume",   value = -4.5,  tolerance = 0.005 },  -- dB
  { name = "Clip2 mix",          value = 25.0,  tolerance = 0.05 },   -- %
}
