// The root table every resource environment starts from.
#include "SquirrelScripting/SqEnvironmentTable.h"
#include "Engine/Scripting.h"
#include "SquirrelScripting/SqNamespace.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Ferrox3D;

namespace {

// The slots of the shared root table a resource gets: the base, blob, math, system and string libraries
// and the standard streams; nothing that opens files or runs programs.
const char* const LIBRARY_SLOTS[] = {
    "seterrorhandler", "setdebughook", "enabledebuginfo", "getstackinfos", "getroottable", "setroottable",
    "getconsttable", "setconsttable", "assert", "print", "error", "compilestring", "newthread", "suspend",
    "array", "type", "callee", "dummy", "collectgarbage", "resurrectunreachable", "_versionnumber_",
    "_version_", "_charsize_", "_intsize_", "_floatsize_", "blob", "casti2f", "castf2i", "swap2", "swap4",
    "swapfloat", "sqrt", "sin", "cos", "asin", "acos", "log", "log10", "tan", "atan", "atan2", "pow", "floor",
    "ceil", "exp", "srand", "rand", "fabs", "abs", "RAND_MAX", "PI", "clock", "time", "date", "regexp",
    "format", "strip", "lstrip", "rstrip", "split", "escape", "startswith", "endswith", "stdout", "stdin",
    "stderr",
};

}  // namespace

namespace SqEnvironmentTable {

sq::Value Build(CSqScripting& scripting) {
    sq::VM& vm = scripting.GetVM();
    sq::Value root = vm.NewTable();
    for (const char* name : LIBRARY_SLOTS) {
        sq::Value key = vm.MakeString(name);
        sq::Value value;
        if (sq::VM::RawGet(scripting.GetSharedRoot(), key, value))
            sq::VM::RawSet(root, key, value);
    }
    for (const CDefineHandlers::IntDefine& define : scripting.GetScripting()->GetDefineHandlers()->GetDefines())
        sq::VM::RawSet(root, vm.MakeString(define.name),
                       sq::Value(define.isUnsigned ? int64_t(define.value) : int64_t(define.GetSigned())));
    SqNamespace::Publish(scripting, scripting.GetScripting()->GetGlobal(), root);
    return root;
}

}  // namespace SqEnvironmentTable
