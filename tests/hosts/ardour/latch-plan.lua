-- The lanes the Latch run writes before the GUI opens, with their flat values (plain units).
return {
  lanes = {
    { name = "Clip0 input volume", value = 0.0 },  -- Hard Hit: 10.51877 dB
    { name = "Clip0 tone P",       value = 20.0 }, -- Hard Hit: 61.8 %
  },
}
