// A lexical error names its line and column.
local ok = 1;
local s = "never closed
