// The generic library through JavaScript, Lua and Squirrel: one table of cases, every language must show the
// expected text. Expected numbers were worked out independently (by hand or in Python, float32).
#include <string>
#include "LibraryScriptFixture.h"

namespace LibraryTest {
namespace {

// name becomes the test name through CaseName. code is written once and run by the fixture in
// every language. expected is the text form of the script's last value, or "error: " followed by
// the message for cases that fail.
struct tCase {
    const char* name;
    std::string code;
    std::string expected;
};

// Lets gtest print a case by its name in failure output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const tCase& c) { return out << c.name; }

// Integers print bare, other numbers with four decimals. (1,2,2) has length 3 and squared length
// 9, and (1,2,3)·(4,5,6) = 4+10+18 = 32; absDotProduct sums |−4|+10+|−18| = 32. interpolate holds
// its factor to −1..1, so from a zero start 2 gives b and −3 gives −b. Slerp works on the raw
// vectors: at 0.5 from (2,0,0) to (0,3,0) each weight is sin 45°/sin 90° = 0.7071, giving (1.4142,
// 2.1213, 0). At t=2 on orthogonal units the weights are −1 and 0, giving (−1, 0, 0).
const tCase VECTOR_CASES[] = {
    {"Vec3Components", "Vec3(1, 2, 3)", "(1, 2, 3)"},
    {"Vec3MissingComponentsAreZero", "Vec3(1)", "(1, 0, 0)"},
    {"Vec3ConstructorNeedsNumbers", "Vec3(1, 'a')", "error: Expected number for argument 2"},
    {"Vec3SetComponent", "v = Vec3(1, 2, 3); v.y = 7; v", "(1, 7, 3)"},
    {"Vec3Length", "Vec3(1, 2, 2).length", "3"},
    {"Vec3SquaredLength", "Vec3(1, 2, 2).squaredLength", "9"},
    {"Vec3Dot", "Vec3(1, 2, 3):dotProduct({4, 5, 6})", "32"},
    {"Vec3AbsDot", "Vec3(1, 2, 3):absDotProduct({-4, 5, -6})", "32"},
    {"Vec3Cross", "Vec3(1, 2, 3):crossProduct(Vec3(4, 5, 6))", "(-3, 6, -3)"},
    {"Vec3Distance", "Vec3(1, 2, 3):distance({4, 6, 3})", "5"},
    {"Vec3SquaredDistance", "Vec3(1, 2, 3):squaredDistance({4, 6, 3})", "25"},
    {"Vec3MidPoint", "Vec3(0, 0, 0):midPoint({2, 4, 6})", "(1, 2, 3)"},
    {"Vec3NormaliseReturnsLength", "v = Vec3(3, 0, 4); v:normalise()", "5"},
    {"Vec3NormaliseInPlace", "v = Vec3(3, 0, 4); v:normalise(); v", "(0.6000, 0, 0.8000)"},
    {"Vec3NormaliseZero", "v = Vec3(0, 0, 0); n = v:normalise(); {n, v}", "[0, (0, 0, 0)]"},
    {"Vec3InterpolateClampsAbove", "Vec3(0, 0, 0):interpolate({2, 4, 6}, 2)", "(2, 4, 6)"},
    {"Vec3InterpolateClampsBelow", "Vec3(0, 0, 0):interpolate({2, 4, 6}, -3)", "(-2, -4, -6)"},
    {"Vec3InterpolateQuarter", "Vec3(0, 0, 0):interpolate({2, 4, 6}, 0.25)", "(0.5000, 1, 1.5000)"},
    {"Vec3ExtrapolateDoubles", "Vec3(0, 0, 0):extrapolate({2, 4, 6}, 2)", "(4, 8, 12)"},
    {"Vec3WrongVectorArgument", "Vec3(0, 0, 0):midPoint({1, 2})", "error: Expected Vector3D for argument 1"},
    {"SlerpOrthogonalEnd", "Vec3(1, 0, 0):sphericalInterpolate({0, 1, 0}, 1)", "(0, 1, 0)"},
    {"SlerpOrthogonalStart", "Vec3(1, 0, 0):sphericalInterpolate({0, 1, 0}, 0)", "(1, 0, 0)"},
    {"SlerpOrthogonalHalf", "Vec3(1, 0, 0):sphericalInterpolate({0, 1, 0}, 0.5)", "(0.7071, 0.7071, 0)"},
    {"SlerpKeepsUnitLength", "near(Vec3(1, 0, 0):sphericalInterpolate({0, 0.6, 0.8}, 0.3).length, 1)", "true"},
    {"SlerpUnitPoint", "Vec3(1, 0, 0):sphericalInterpolate({0, 0.6, 0.8}, 0.3)", "(0.8910, 0.2724, 0.3632)"},
    {"SlerpNonUnitEndIsB", "Vec3(2, 0, 0):sphericalInterpolate({0, 3, 0}, 1)", "(0, 3, 0)"},
    {"SlerpNonUnitHalf", "Vec3(2, 0, 0):sphericalInterpolate({0, 3, 0}, 0.5)", "(1.4142, 2.1213, 0)"},
    {"SlerpParallelIsLinear", "Vec3(1, 0, 0):sphericalInterpolate({3, 0, 0}, 0.5)", "(2, 0, 0)"},
    {"SlerpZeroVectorIsLinear", "Vec3(0, 0, 0):sphericalInterpolate({0, 2, 0}, 0.5)", "(0, 1, 0)"},
    {"SlerpClamps", "Vec3(1, 0, 0):sphericalInterpolate({0, 1, 0}, 5)", "(0, 1, 0)"},
    {"SlerpExtrapolates", "Vec3(1, 0, 0):sphericalExtrapolate({0, 1, 0}, 2)", "(-1, 0, 0)"},
    {"Vec3AddPolar", "Vec3(1, 1, 5):addPolar(2, 0.5)", "(2.7552, 1.9589, 5)"},
    {"Vec3AddSpherical", "Vec3(0, 0, 0):addSpherical(2, 0.5, 1)", "(0.5181, 0.8068, 1.7552)"},
    {"Vec3CartesianToPolar", "Vec3(3, 4, 7):cartesianToPolar()", "(5, 0.9273, 7)"},
    {"Vec3CartesianToSpherical", "Vec3(1, 2, 2):cartesianToSpherical()", "(3, 0.8411, 1.1071)"},
    {"Vec3ZeroToSphericalHasNoNaN", "Vec3(0, 0, 0):cartesianToSpherical()", "(0, 0, 0)"},
    {"Vec2Components", "v = Vec2(3, 4); v.x = 5; v", "(5, 4)"},
    {"Vec2TooManyComponentsIgnored", "Vec2(1, 2, 3)", "(1, 2)"},
    {"Vec2CartesianToPolar", "Vec2(3, 4):cartesianToPolar()", "(5, 0.9273)"},
    {"Vec2AddPolar", "Vec2(1, 2):addPolar(1, 0)", "(2, 2)"},
    {"Vec2Interpolate", "Vec2(0, 0):interpolate(Vec2(2, 4), 0.25)", "(0.5000, 1)"},
    {"Vec2Slerp", "Vec2(1, 0):sphericalInterpolate({0, 1}, 1)", "(0, 1)"},
    {"Vec2SlerpHalf", "Vec2(2, 0):sphericalInterpolate({0, 2}, 0.5)", "(1.4142, 1.4142)"},
    {"Vec2ArgumentOfWrongSize", "Vec2(0, 0):interpolate({1, 2, 3}, 1)", "error: Expected Vector2D for argument 1"},
};

// Translation sits in m41..m43, so points are row vectors: (1,1,1) through setTranslate(1,2,3)
// becomes (2,3,4). a:multiply(b) applies a, then b: translate to (2,3,4), then scale by 2 to
// (4,6,8). setMultiply(b, a) scales first to (2,2,2), then translates to (3,4,5). setInverse
// returns 1/det, 1/(2·4·8) = 0.015625; for a singular matrix it returns nil and leaves the target
// unchanged. Element indices run 0..15 row by row, so 5 is m22 and 11 is m34.
const tCase MATRIX_CASES[] = {
    {"Identity", "Matrix4x4()", "M(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)"},
    {"Translate", "m = Matrix4x4(); m:setTranslate({1, 2, 3}); m:transformCoordinate({1, 1, 1})", "(2, 3, 4)"},
    {"TranslateRow4", "m = Matrix4x4(); m:setTranslate({1, 2, 3}); {m.m41, m.m42, m.m43, m.m44}", "[1, 2, 3, 1]"},
    {"Scale", "m = Matrix4x4(); m:setScale({2, 3, 4}); m:transformCoordinate({1, 2, 3})", "(2, 6, 12)"},
    {"RotateX", "m = Matrix4x4(); m:setRotateX(0.5); m:transformCoordinate({0, 1, 0})", "(0, 0.8776, 0.4794)"},
    {"RotateY", "m = Matrix4x4(); m:setRotateY(0.5); m:transformCoordinate({1, 0, 0})", "(0.8776, 0, -0.4794)"},
    {"RotateZ", "m = Matrix4x4(); m:setRotateZ(0.5); m:transformCoordinate({1, 0, 0})", "(0.8776, 0.4794, 0)"},
    {"RotateXYZ", "m = Matrix4x4(); m:setRotate({0.1, 0.2, 0.3}); m",
     "M(0.9363, 0.2896, -0.1987, 0, -0.2751, 0.9564, 0.0978, 0, 0.2184, -0.0370, 0.9752, 0, 0, 0, 0, 1)"},
    {"MultiplyTranslateThenScale",
     "a = Matrix4x4(); a:setTranslate({1, 2, 3}); b = Matrix4x4(); b:setScale({2, 2, 2}); a:multiply(b); "
     "a:transformCoordinate({1, 1, 1})",
     "(4, 6, 8)"},
    {"SetMultiplyScaleThenTranslate",
     "a = Matrix4x4(); a:setTranslate({1, 2, 3}); b = Matrix4x4(); b:setScale({2, 2, 2}); m = Matrix4x4(); "
     "m:setMultiply(b, a); m:transformCoordinate({1, 1, 1})",
     "(3, 4, 5)"},
    {"MultiplyNeedsMatrices", "m = Matrix4x4(); m:multiply(Vec3(1, 2, 3))", "error: Expected Matrix4x4 for argument 1"},
    {"InverseOfTranslate",
     "a = Matrix4x4(); a:setTranslate({1, 2, 3}); m = Matrix4x4(); r = m:setInverse(a); "
     "{r, m:transformCoordinate({0, 0, 0})}",
     "[1, (-1, -2, -3)]"},
    {"InverseReturnsReciprocalDeterminant", "a = Matrix4x4(); a:setScale({2, 4, 8}); Matrix4x4():setInverse(a)",
     "0.0156"},
    {"InverseOfSingularKeepsThis",
     "a = Matrix4x4(); a:setScale({0, 1, 1}); m = Matrix4x4(); m:setTranslate({5, 6, 7}); r = m:setInverse(a); "
     "{r == nil, m.m41}",
     "[true, 5]"},
    {"SetAndGetElement", "m = Matrix4x4(); m:setElement(5, 7); {m:getElement(5), m.m22}", "[7, 7]"},
    {"ElementIndexTooHigh", "Matrix4x4():getElement(16)", "error: invalid index"},
    {"ElementIndexNegative", "Matrix4x4():setElement(-1, 2)", "error: invalid index"},
    {"GetVector3", "m = Matrix4x4(); m:setTranslate({1, 2, 3}); m:getVector3(3)", "(1, 2, 3)"},
    {"GetVector3IndexTooHigh", "Matrix4x4():getVector3(4)", "error: invalid index"},
    {"CellProperty", "m = Matrix4x4(); m.m34 = 9; m:getElement(11)", "9"},
};

// Multi-byte values are little-endian: 'feff' is 0xfffe, which is −2 signed and 65534 unsigned.
// readUInt32 of all-ones prints −1, so the unsigned 32-bit read keeps its bits in a signed value.
// writeUInt8(300) keeps the low byte, 300−256 = 44 = 0x2c. readString takes a length prefix, then
// that many bytes. It fails on a six-byte prefix or a length past the data, and readBytes fails on
// a count beyond what remains. After close every call fails, reading length included, with one
// message for use and another for a second close.
const tCase STREAM_CASES[] = {
    {"ReadInt8", "bytesStream('ff'):readInt8()", "-1"},
    {"ReadUInt8", "bytesStream('ff'):readUInt8()", "255"},
    {"ReadInt16", "bytesStream('feff'):readInt16()", "-2"},
    {"ReadUInt16", "bytesStream('feff'):readUInt16()", "65534"},
    {"ReadInt32", "bytesStream('01000080'):readInt32()", "-2147483647"},
    {"ReadUInt32KeepsBits", "bytesStream('ffffffff'):readUInt32()", "-1"},
    {"ReadInt64", "bytesStream('feffffffffffffff'):readInt64()", "-2"},
    {"ReadUInt64", "bytesStream('0001000000000000'):readUInt64()", "256"},
    {"ReadFloat", "bytesStream('0000c03f'):readFloat()", "1.5000"},
    {"ReadDouble", "bytesStream('000000000000f03f'):readDouble()", "1"},
    {"ReadPastEnd", "bytesStream('010203'):readInt32()", "error: unable to read"},
    {"PositionAndLength", "s = bytesStream('010203'); s:readInt16(); {s.position, s.length}", "[2, 3]"},
    {"ReadBytes", "hex(bytesStream('010203'):readBytes(2))", "0102"},
    {"ReadBytesMoreThanHeld", "bytesStream('010203'):readBytes(4)", "error: unable to read"},
    {"ReadBytesHugeCountAllocatesNothing", "bytesStream('01'):readBytes(1099511627776)", "error: unable to read"},
    {"ReadBytesNegative", "bytesStream('01'):readBytes(-1)", "error: negative count"},
    {"ReadString", "bytesStream('03616263'):readString()", "abc"},
    {"ReadStringLongerThanHeld", "bytesStream('05616263'):readString()", "error: unable to read string"},
    {"ReadStringSixLengthBytes", "bytesStream('ffffffffff01'):readString()", "error: unable to read string"},
    {"ReadLines", "s = textStream('one\\r\\ntwo'); {s:readLine(), s:readLine(), s:readLine() == nil}",
     "[one, two, true]"},
    {"WriteFixedWidths",
     "s = bytesStream(''); s:writeInt16(-2); s:writeUInt8(300); s:writeUInt32(4294967295); s:writeInt8(-1); "
     "streamHex(s)",
     "feff2cffffffffff"},
    {"WriteWide", "s = bytesStream(''); s:writeInt64(-2); s:writeUInt16(65535); streamHex(s)", "feffffffffffffffffff"},
    {"WriteFloats", "s = bytesStream(''); s:writeFloat(1.5); s:writeDouble(1); streamHex(s)",
     "0000c03f000000000000f03f"},
    {"WriteIntegerNeedsNumber", "bytesStream(''):writeInt32('x')", "error: Expected integer for argument 1"},
    {"WriteDoubleNeedsNumber", "bytesStream(''):writeDouble('x')", "error: Expected number for argument 1"},
    {"WriteString", "s = bytesStream(''); s:writeString('abc'); streamHex(s)", "03616263"},
    {"WriteBytes", "s = bytesStream(''); s:writeBytes('hi'); s:writeBytes(''); {streamHex(s), s.position}",
     "[6869, 2]"},
    {"WriteBytesNeedsBytes", "bytesStream(''):writeBytes(5)", "error: Expected bytes for argument 1"},
    {"UseAfterClose", "s = bytesStream('01'); s:close(); s:readInt8()", "error: stream closed"},
    {"CloseTwice", "s = bytesStream('01'); s:close(); s:close()", "error: stream already closed"},
    {"LengthAfterClose", "s = bytesStream('01'); s:close(); s.length", "error: stream already closed"},
};

// readLine returns at most 1024 characters, so the 1500-character line comes back cut.
// readCharacter decodes the two UTF-8 bytes into one code point, 233, and gives nil at the end.
// loadText drops a leading UTF-8 mark and reads UTF-16 text that starts with a byte-order mark. A
// reader may be closed twice, but reading afterwards fails.
const tCase TEXT_READER_CASES[] = {
    {"Lines", "r = TextReader(textStream('a\\nb')); {r:readLine(), r:readLine(), r:readLine() == nil}",
     "[a, b, true]"},
    {"LongLineIsCut", "TextReader(textStream('" + std::string(1500, 'x') + "\\nb')):readLine()",
     std::string(1024, 'x')},
    {"Character", "TextReader(bytesStream('c3a9')):readCharacter()", "233"},
    {"CharacterAtEnd", "TextReader(bytesStream('')):readCharacter()", "nil"},
    {"LoadTextSkipsUtf8Mark", "TextReader(bytesStream('efbbbf6869')):loadText()", "hi"},
    {"LoadTextUtf16", "TextReader(bytesStream('fffe68006900')):loadText()", "hi"},
    {"NeedsStream", "TextReader(5)", "error: Expected Stream for argument 1"},
    {"ClosedReader", "r = TextReader(textStream('a')); r:close(); r:close(); r:readLine()",
     "error: TextReader is closed"},
};

// Each attribute feeds one conversion case. a="1" reads as boolean true, while b="yes" is no
// boolean and reports as missing. As integers, n="12abc" gives its leading digits 12 and w="abc"
// gives 0. f="2.5" reads as a float. Only double quotes appear, so the text fits inside the
// script's single-quoted string.
const char* const XML_TEXT = "<root a=\"1\" b=\"yes\" f=\"2.5\" n=\"12abc\" w=\"abc\"><x/><y>t</y></root>";

// Loads XML_TEXT into d, keeps the load result in ok and the root in r, then appends tail, whose
// last expression is the value the case compares.
std::string Xml(const std::string& tail) {
    return std::string("d = XmlDocument(); ok = d:load(textStream('") + XML_TEXT + "')); r = d.rootElement; " + tail;
}

// The first child <x/> has empty text, so the first item shown is blank, and the root has no
// parent. clear empties the root, but a child the script still holds stays usable with its parent
// set to nil. An unbalanced document makes load return false and leaves rootElement nil.
const tCase XML_CASES[] = {
    {"Loads", Xml("{ok, r.name, r.childrenCount}"), "[true, root, 2]"},
    {"Children", Xml("r.children"), "[<x>, <y>]"},
    {"ChildText", Xml("y = r.children; {first(y).text, first(y).parent.name, r.parent == nil}"),
     "[, root, true]"},
    {"Attributes", Xml("r.attributes"), "{a=1, b=yes, f=2.5, n=12abc, w=abc}"},
    {"StringAttribute", Xml("r:getStringAttribute('b')"), "yes"},
    {"MissingAttribute", Xml("r:getStringAttribute('zz')"), "error: attribute zz doesn't exist"},
    {"BoolAttribute", Xml("r:getBoolAttribute('a')"), "true"},
    {"BoolAttributeOtherText", Xml("r:getBoolAttribute('b')"), "error: attribute b doesn't exist"},
    {"IntegerAttributeLeadingDigits", Xml("{r:getIntegerAttribute('n'), r:getIntegerAttribute('w')}"), "[12, 0]"},
    {"FloatAttribute", Xml("r:getFloatAttribute('f')"), "2.5000"},
    {"ClearKeepsHeldChildren", Xml("c = first(r.children); r:clear(); {r.childrenCount, c.name, c.parent == nil}"),
     "[0, x, true]"},
    {"LoadFailureReturnsFalse", "d = XmlDocument(); {d:load(textStream('<a><b></a>')), d.rootElement == nil}",
     "[false, true]"},
    {"LoadNeedsStream", "XmlDocument():load(5)", "error: Expected Stream for argument 1"},
    {"NewElementIsEmpty", "e = XmlElement(); {e.name, e.childrenCount, e.parent == nil}", "[, 0, true]"},
};

// Appends count copies of {0, 0} after the point {0.5, 0.5}. All corners coincide, so nothing lies
// inside: 128 corners still run and give false, while 129 raise the corner-limit error.
std::string ManyCorners(int count) {
    std::string code = "inPoly({0.5, 0.5}";
    for (int i = 0; i < count; ++i)
        code += ", {0, 0}";
    return code + ")";
}

// Unit square with its corners in order; its edges show which sides of a polygon count as inside.
const char* const SQUARE = "{0, 0}, {1, 0}, {1, 1}, {0, 1}";
// A "U": the notch between x 1 and 2 reaches down to y 1.
const char* const U_SHAPE = "{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}";

// Joins a point and a corner list into an inPoly call.
std::string InPoly(const char* point, const char* corners) {
    return std::string("inPoly(") + point + ", " + corners + ")";
}

// toColour packs alpha, red, green and blue from high byte to low: (1,2,3,4) is 0x04010203 =
// 67174915. Each channel keeps its low byte and alpha defaults to 255, so (511, −1, 256) becomes
// 0xFFFFFF00, shown signed as −256. For inPoly a point on the square's top or right edge is
// inside, and one on the bottom or left edge is outside. In the U, (1.5, 2) sits in the notch and
// is outside, while points in the base and arm are inside. With no corners inPoly returns false.
const tCase GLOBAL_CASES[] = {
    {"ToColourEqualsRed", "toColour(255, 0, 0) == COLOUR_RED", "true"},
    {"ToColourWithAlpha", "toColour(1, 2, 3, 4)", "67174915"},
    {"ToColourLowByte", "toColour(511, -1, 256)", "-256"},
    {"ToColourNeedsIntegers", "toColour('a', 0, 0)", "error: Expected integer for argument 1"},
    {"CollectAllGarbageReturnsNothing", "v = Vec3(1, 2, 3); collectAllGarbage(); {collectAllGarbage() == nil, v.z}",
     "[true, 3]"},
    {"InPolySquareInside", InPoly("{0.5, 0.5}", SQUARE), "true"},
    {"InPolySquareOutside", InPoly("{2, 2}", SQUARE), "false"},
    {"InPolyVecPoint", InPoly("Vec2(0.5, 0.5)", SQUARE), "true"},
    {"InPolyTopEdgeInside", InPoly("{0.5, 1}", SQUARE), "true"},
    {"InPolyBottomEdgeOutside", InPoly("{0.5, 0}", SQUARE), "false"},
    {"InPolyRightEdgeInside", InPoly("{1, 0.5}", SQUARE), "true"},
    {"InPolyLeftEdgeOutside", InPoly("{0, 0.5}", SQUARE), "false"},
    {"InPolyConcaveNotch", InPoly("{1.5, 2}", U_SHAPE), "false"},
    {"InPolyConcaveBase", InPoly("{1.5, 0.5}", U_SHAPE), "true"},
    {"InPolyConcaveArm", InPoly("{2.5, 2}", U_SHAPE), "true"},
    {"InPolyNoCorners", "inPoly({0.5, 0.5})", "false"},
    {"InPoly128Corners", ManyCorners(128), "false"},
    {"InPolyTooManyCorners", ManyCorners(129), "error: Too many points"},
    {"SdlPlatform", "{sdl.platform, platform.name, platform.modState, sdl.getModState()}", "[Linux, Linux, 0, 0]"},
    {"TicksAgree", "a = sdl.ticks; b = platform.ticks; b >= a and b - a < 60000", "true"},
};

// Colours print signed, so white with every bit set shows as −1 and red, 0xFFFF0000, as −65536.
// Each value must come out the same in all three languages.
const tCase CONSTANT_CASES[] = {
    {"KeyStates", "{KEYSTATE_UP, KEYSTATE_DOWN, KEYSTATE_BOTH}", "[0, 1, 2]"},
    {"ScanCodes", "{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_A, SDL_SCANCODE_0, SDL_SCANCODE_AUDIOFASTFORWARD, "
                  "SDL_NUM_SCANCODES}",
     "[0, 4, 39, 286, 512]"},
    {"KeyCodes", "{SDLK_a, SDLK_DELETE, SDLK_CAPSLOCK, SDLK_SLEEP}", "[97, 127, 1073741881, 1073742106]"},
    {"Modifiers", "{KMOD_CTRL, KMOD_SHIFT, KMOD_ALT, KMOD_GUI, KMOD_RESERVED}", "[192, 3, 768, 3072, 32768]"},
    {"SeekOrigins", "{SEEK_SET, SEEK_CUR, SEEK_END}", "[0, 1, 2]"},
    {"LogTypes", "{LOGTYPE_NONE, LOGTYPE_INFO, LOGTYPE_CRITICAL}", "[0, 3, 6]"},
    {"Colours", "{COLOUR_TRANSPARENT, COLOUR_WHITE, COLOUR_RED, COLOUR_SKYBLUE}", "[0, -1, -65536, -10040065]"},
};

// Combines the three-language runner with a case parameter, so each tCase becomes one test.
class LibraryCaseTest : public LibraryScriptTest, public ::testing::WithParamInterface<tCase> {};

// Each language is compared on its own so a failure names which one differs. The message shows the
// code translated for JavaScript and Squirrel, and unchanged for Lua.
TEST_P(LibraryCaseTest, ShowsTheSameInEveryLanguage) {
    tOutcome outcome = Run(GetParam().code);
    EXPECT_EQ(outcome.js, GetParam().expected) << "JavaScript: " << ToJavaScript(GetParam().code);
    EXPECT_EQ(outcome.lua, GetParam().expected) << "Lua: " << GetParam().code;
    EXPECT_EQ(outcome.sq, GetParam().expected) << "Squirrel: " << ToSquirrel(GetParam().code);
}

// Uses the case name as the test name, so names must be unique within a table and use only
// letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<tCase>& info) { return info.param.name; }

// One suite per table; the first argument becomes the prefix of each test's name.
INSTANTIATE_TEST_SUITE_P(Vectors, LibraryCaseTest, ::testing::ValuesIn(VECTOR_CASES), CaseName);
INSTANTIATE_TEST_SUITE_P(Matrices, LibraryCaseTest, ::testing::ValuesIn(MATRIX_CASES), CaseName);
INSTANTIATE_TEST_SUITE_P(Streams, LibraryCaseTest, ::testing::ValuesIn(STREAM_CASES), CaseName);
INSTANTIATE_TEST_SUITE_P(TextReaders, LibraryCaseTest, ::testing::ValuesIn(TEXT_READER_CASES), CaseName);
INSTANTIATE_TEST_SUITE_P(Xml, LibraryCaseTest, ::testing::ValuesIn(XML_CASES), CaseName);
INSTANTIATE_TEST_SUITE_P(Globals, LibraryCaseTest, ::testing::ValuesIn(GLOBAL_CASES), CaseName);
INSTANTIATE_TEST_SUITE_P(Constants, LibraryCaseTest, ::testing::ValuesIn(CONSTANT_CASES), CaseName);

}  // namespace
}  // namespace LibraryTest
