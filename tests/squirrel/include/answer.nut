// Loaded by io_library.nut through loadfile and dofile.
::loadedCount <- ("loadedCount" in getroottable() ? ::loadedCount : 0) + 1;
return 6 * 7;
