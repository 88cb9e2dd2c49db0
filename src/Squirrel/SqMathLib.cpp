// Math library: the C math functions on numbers, a seedable random generator, PI and RAND_MAX.
#include <cmath>
#include <cstdint>

#include "SqBaseLib.h"

namespace sq {
namespace {

constexpr int64_t RAND_LIMIT = 0x7fffffff;

// One generator for the process: scripts only see rand()/srand(), all on the logic thread.
uint64_t g_randState = 1;

// Reads a script argument as a double. Slot 1 holds the receiver, matching the '.' at the start of
// each type mask below, so the first script argument is at slot 2.
double Arg(VM& vm, int index) { return double(vm.At(index).ToFloat()); }

template <double (*F)(double)>
int Unary(VM& vm) {
    // Reads slot 2, pushes the double result and returns 1 to report one pushed value.
    vm.Push(Value(F(Arg(vm, 2))));
    return 1;
}

template <double (*F)(double, double)>
int Binary(VM& vm) {
    // Two arguments at slots 2 and 3; atan2 receives them as (y, x) in script order.
    vm.Push(Value(F(Arg(vm, 2), Arg(vm, 3))));
    return 1;
}

// Stays integer-valued, unlike fabs. Example: -5 gives 5, since 0 - (2^64 - 5) wraps to 5.
int Abs(VM& vm) {
    // negating in unsigned keeps the most negative integer defined (it stays itself)
    int64_t v = vm.At(2).ToInt();
    vm.Push(Value(v < 0 ? int64_t(0 - uint64_t(v)) : v));
    return 1;
}

int Rand(VM& vm) {
    // One 64-bit linear congruential step that wraps modulo 2^64. The state is the whole sequence,
    // so equal seeds replay equal results.
    g_randState = g_randState * 6364136223846793005ULL + 1442695040888963407ULL;
    // Shifting by 33 keeps the top 31 bits (63..33), and the mask holds the result to
    // 0..RAND_LIMIT.
    vm.Push(Value(int64_t(g_randState >> 33) & RAND_LIMIT));
    return 1;
}

int SRand(VM& vm) {
    // Replaces the whole state with the seed's bits; a negative seed is taken modulo 2^64.
    // srand(1) restores the starting sequence because g_randState starts at 1.
    g_randState = uint64_t(vm.At(2).ToInt());
    return 0;
}

double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double ASin(double x) { return std::asin(x); }
double ACos(double x) { return std::acos(x); }
double ATan(double x) { return std::atan(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Exp(double x) { return std::exp(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double FAbs(double x) { return std::fabs(x); }
double ATan2(double y, double x) { return std::atan2(y, x); }
double Pow(double x, double y) { return std::pow(x, y); }

// Each entry gives the script name, the native, the parameter count including the receiver, and a
// type mask where '.' accepts any receiver and 'n' a number.
const NativeEntry MATH[] = {
    {"abs", Abs, 2, ".n"},
    {"fabs", Unary<FAbs>, 2, ".n"},
    {"sin", Unary<Sin>, 2, ".n"},
    {"cos", Unary<Cos>, 2, ".n"},
    {"tan", Unary<Tan>, 2, ".n"},
    {"asin", Unary<ASin>, 2, ".n"},
    {"acos", Unary<ACos>, 2, ".n"},
    {"atan", Unary<ATan>, 2, ".n"},
    {"atan2", Binary<ATan2>, 3, ".nn"},
    {"sqrt", Unary<Sqrt>, 2, ".n"},
    {"pow", Binary<Pow>, 3, ".nn"},
    {"exp", Unary<Exp>, 2, ".n"},
    {"log", Unary<Log>, 2, ".n"},
    {"log10", Unary<Log10>, 2, ".n"},
    {"floor", Unary<Floor>, 2, ".n"},
    {"ceil", Unary<Ceil>, 2, ".n"},
    {"rand", Rand, 1, ""},
    {"srand", SRand, 2, ".n"},
};

}  // namespace

void RegisterMathLibrary(VM& vm) {
    // Everything goes into the root table, so scripts call these names unqualified.
    RegisterNatives(vm, vm.Root(), MATH, sizeof MATH / sizeof MATH[0]);
    VM::RawSet(vm.Root(), vm.MakeString("PI"), Value(3.14159265358979323846));
    // RAND_MAX is the integer limit itself, so rand() / RAND_MAX.tofloat() lies in 0..1.
    VM::RawSet(vm.Root(), vm.MakeString("RAND_MAX"), Value(RAND_LIMIT));
}

}  // namespace sq
