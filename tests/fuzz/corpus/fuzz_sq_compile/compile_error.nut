// A syntax error is reported with its line and column.
local x = 1;
local y = (x + ;
