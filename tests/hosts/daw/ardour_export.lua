-- SPDX-License-Identifier: GPL-3.0-or-later
-- Loads a saved session on the dummy backend and exports it once into each folder of
-- cfg.takes (32-bit float WAV, session range), then saves it again when cfg.save is set.
--
-- Ardour 7.3 frees an export's channels twice when an export object goes while its
-- session lives (a heap-corruption abort). Lua's garbage collector stays off and every
-- export object stays referenced, so none goes between takes: the abort can only come
-- once the session closes, after every take is written.
collectgarbage ("stop")
local exports = {}
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_sample_rate (cfg.rate)
backend:set_buffer_size (512)
assert (load_session (cfg.dir, cfg.name), "cannot load the session")

for i, folder in ipairs (cfg.takes) do
	local export = Session:simple_export ()
	exports[#exports + 1] = export
	assert (export:set_preset (cfg.preset), "export preset missing")
	export:set_folder (folder)
	assert (export:run_export (), "export " .. i .. " failed")
	print ("exported", folder)
	-- Some time between takes, as a user would leave: the plug-in keeps running.
	ARDOUR.LuaAPI.usleep (cfg.pause_us)
end

if cfg.save then
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save")
end
-- The work is done and saved: say so before the session closes, since Ardour 7.3 now and
-- then aborts while tearing its export channels down (the test accepts such an abort only
-- after this line, and only when the plug-in is not in the crash's stack).
print ("ONDREL-DONE")
close_session ()
quit ()
