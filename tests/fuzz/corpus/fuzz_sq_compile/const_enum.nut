// const and enum declarations, __LINE__ and __FILE__.
const LIMIT = 10;
const NEG = -3;
const NAME = "kestro";
const RATIO = 1.5;
enum Color { Red, Green = 5, Blue, Name = "named" }
print(LIMIT + " " + NEG + " " + NAME + " " + RATIO + "\n");
print(Color.Red + " " + Color.Green + " " + Color.Blue + " " + Color.Name + "\n");
local function usesConst() { return LIMIT * 2; }
print(usesConst() + " " + getconsttable().LIMIT + "\n");
print(__LINE__ + "\n");
local file = __FILE__;
print(file.slice(file.len() - 14) + "\n");
