-- SPDX-License-Identifier: GPL-3.0-or-later
-- Builds a session on Ardour's dummy backend: one stereo track, optionally the plug-in
-- on it with some parameters, an automation lane and/or switched off, and optionally a
-- tempo (cfg.bpm) and tempo changes (cfg.tempos), then saves it.
-- The test prepends `cfg` (see daw_test.cpp); the audio region is added to the saved
-- file afterwards, because Ardour's Lua cannot import audio.
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_sample_rate (cfg.rate)
backend:set_buffer_size (512)
assert (create_session (cfg.dir, cfg.name, cfg.rate), "cannot create the session")

-- A tempo other than Ardour's default 120 BPM, from the session's start on, and tempo
-- changes later on (cfg.tempos: { at = sample, bpm = N, ramp = true when the tempo ramps
-- from the point before into this one }).
if cfg.bpm or cfg.tempos then
	local tm = Temporal.TempoMap.write_copy ()
	local base = cfg.bpm or 120
	local points = { tm:set_tempo (Temporal.Tempo (base, base, 4), Temporal.timepos_t (0)) }
	for _, t in ipairs (cfg.tempos or {}) do
		points[#points + 1] = tm:set_tempo (Temporal.Tempo (t.bpm, t.bpm, 4), Temporal.timepos_t (t.at))
	end
	-- A ramp runs from a point to the next one's tempo, so it is set once both exist.
	for i, t in ipairs (cfg.tempos or {}) do
		if t.ramp then
			assert (tm:set_ramped (points[i], true), "cannot ramp the tempo into " .. t.bpm)
		end
	end
	Temporal.TempoMap.update (tm)
	local map = Temporal.TempoMap.read ()
	for _, at in ipairs ({ 0, 24000, 48000, 72000, 95999 }) do
		print ("tempo at", at, map:quarters_per_minute_at (Temporal.timepos_t (at)),
		       map:quarters_at (Temporal.timepos_t (at)):str ())
	end
end

local tracks = Session:new_audio_track (2, 2, nil, 1, "Input", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
assert (tracks:size () == 1, "no track")
local track = tracks:front ()

-- Ardour connects a new track to the master bus on a thread of its own, a moment later:
-- a session saved before that exports silence. Wait for both channels.
local function connected ()
	local out, master = track:output (), Session:master_out ():input ()
	for i = 0, 1 do
		if not out:nth (i):connected_to (master:nth (i):name ()) then
			return false
		end
	end
	return true
end
for _ = 1, 200 do
	if connected () then break end
	ARDOUR.LuaAPI.usleep (50000)
end
assert (connected (), "the track never reached the master bus")

if cfg.plugin then
	local proc = ARDOUR.LuaAPI.new_plugin (Session, cfg.plugin, ARDOUR.PluginType[cfg.format], "")
	assert (not proc:isnil (), "plug-in not found: " .. cfg.plugin)
	assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "cannot insert the plug-in")

	-- An LV2 property's control is named after its URI, a VST3 parameter's after its name.
	local function wanted (control)
		for _, p in ipairs (cfg.params) do
			if control:name () == p.name or control:name ():sub (-#p.id - 1) == ":" .. p.id then
				return p
			end
		end
	end

	local auto = proc:to_automatable ()
	local set = 0
	for param in auto:all_automatable_params ():iter () do
		local control = auto:automation_control (param, false)
		local p = wanted (control)
		if p then
			control:set_value (p.value, PBD.GroupControlDisposition.NoGroup)
			set = set + 1
			if p.points then
				-- Steps, not ramps: the value holds until the next point.
				local list = control:alist ()
				list:set_interpolation (Evoral.InterpolationStyle.Discrete)
				for _, point in ipairs (p.points) do
					list:add (Temporal.timepos_t (point[1]), point[2], false, false) -- at a sample
				end
				control:set_automation_state (ARDOUR.AutoState.Play)
				print ("automation", control:name (), list:size ())
			end
			print ("set", control:name (), control:get_value ())
		end
	end
	assert (set == #cfg.params, "found " .. set .. " of " .. #cfg.params .. " parameters")

	-- The engine runs: give the plug-in a few cycles to take the new values before its
	-- state is saved.
	ARDOUR.LuaAPI.usleep (500000)
	if cfg.deactivate then
		proc:deactivate ()
		ARDOUR.LuaAPI.usleep (100000)
	end
end

assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save")
-- The work is done and saved: say so before the session closes, since Ardour 7.3 now and
-- then aborts while tearing its export channels down (the test accepts such an abort only
-- after this line, and only when the plug-in is not in the crash's stack).
print ("ONDREL-DONE")
close_session ()
quit ()
