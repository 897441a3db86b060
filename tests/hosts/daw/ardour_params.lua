-- SPDX-License-Identifier: GPL-3.0-or-later
-- Prints the plug-in's parameter list as Ardour's generic controls see it, one line per
-- parameter: "param <name> toggled=<bool> logarithmic=<bool> unit=<n>".
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_sample_rate (cfg.rate)
assert (create_session (cfg.dir, cfg.name, cfg.rate), "cannot create the session")
local track = Session:new_audio_track (2, 2, nil, 1, "Input", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local proc = ARDOUR.LuaAPI.new_plugin (Session, cfg.plugin, ARDOUR.PluginType[cfg.format], "")
assert (not proc:isnil (), "plug-in not found: " .. cfg.plugin)
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "cannot insert the plug-in")
local auto = proc:to_automatable ()
for param in auto:all_automatable_params ():iter () do
	local control = auto:automation_control (param, false)
	local d = control:desc ()
	print ("param " .. control:name () .. " toggled=" .. tostring (d.toggled) .. " logarithmic="
	       .. tostring (d.logarithmic) .. " unit=" .. tostring (d.unit))
end
-- The work is done and saved: say so before the session closes, since Ardour 7.3 now and
-- then aborts while tearing its export channels down (the test accepts such an abort only
-- after this line, and only when the plug-in is not in the crash's stack).
print ("ONDREL-DONE")
close_session ()
quit ()
