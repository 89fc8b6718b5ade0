ardour {
	["type"]    = "dsp",
	name        = "Ferrolith test sine",
	category    = "Instrument",
	license     = "MIT",
	author      = "Ferrolith tests",
	description = [[A sine at a fixed frequency and level from its first sample on: unlike Ardour's
SinGen it does not glide to its level, so every exported sample of it is known.]]
}

function dsp_params ()
	return {
		{ ["type"] = "input", name = "Frequency", min = 20, max = 20000, default = 1000, unit = "Hz" },
		{ ["type"] = "input", name = "Level", min = -90, max = 0, default = 0, unit = "dB" },
	}
end

-- Fills every output channel with the same sine, whatever the track's width.
function dsp_ioconfig ()
	return { [1] = { audio_in = -1, audio_out = -1 } }
end

local rate = 48000
local phase = 0

function dsp_init (sample_rate)
	rate = sample_rate
end

function dsp_run (ins, outs, n_samples)
	local ctrl = CtrlPorts:array ()
	local step = ctrl[1] / rate
	local amplitude = ARDOUR.DSP.dB_to_coefficient (ctrl[2])
	local samples = {}
	for s = 1, n_samples do
		samples[s] = amplitude * math.sin (2 * math.pi * phase)
		-- Kept within one cycle so the phase never loses precision over a long run.
		phase = (phase + step) % 1
	end
	for c = 1, #outs do
		outs[c]:set_table (samples, n_samples)
	end
end
