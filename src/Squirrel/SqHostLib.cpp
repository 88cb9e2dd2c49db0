// Host functions for trusted command-line scripts only: getenv, system, remove, rename and
// writeclosuretofile. No VM registers them unless its host asks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SqBaseLib.h"
#include "SqBytecode.h"

namespace sq {
namespace {

// A C string argument, or false (with the error thrown) when it holds a NUL byte.
bool CString(VM& vm, int index, std::string& out, int& thrown) {
    out = std::string(vm.At(index).As<String>()->View());
    if (out.find('\0') != std::string::npos) {
        thrown = vm.Throw("invalid string: it contains a NUL byte");
        return false;
    }
    return true;
}

int GetEnv(VM& vm) {
    std::string name;
    int thrown = 0;
    if (!CString(vm, 2, name, thrown))
        return thrown;
    const char* value = std::getenv(name.c_str());
    if (!value)
        return 0;
    vm.Push(vm.MakeString(value));
    return 1;
}

int System(VM& vm) {
    std::string command;
    int thrown = 0;
    if (!CString(vm, 2, command, thrown))
        return thrown;
    std::fflush(stdout);
    vm.Push(Value(int64_t(std::system(command.c_str()))));
    return 1;
}

int Remove(VM& vm) {
    std::string path;
    int thrown = 0;
    if (!CString(vm, 2, path, thrown))
        return thrown;
    if (std::remove(path.c_str()) != 0)
        return vm.Throw("remove() failed");
    return 0;
}

int Rename(VM& vm) {
    std::string from, to;
    int thrown = 0;
    if (!CString(vm, 2, from, thrown) || !CString(vm, 3, to, thrown))
        return thrown;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return vm.Throw("rename() failed");
    return 0;
}

// writeclosuretofile(path, closure): the compiled closure, for loadfile and dofile to run later.
int WriteClosureToFile(VM& vm) {
    std::string path, bytes, error;
    int thrown = 0;
    if (!CString(vm, 2, path, thrown))
        return thrown;
    if (!WriteBytecode(vm.At(3), bytes, error))
        return vm.Throw(error);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return vm.Throw("cannot open file");
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
        return vm.Throw("write failed");
    return 0;
}

const NativeEntry HOST_FUNCTIONS[] = {
    {"writeclosuretofile", WriteClosureToFile, 3, ".sc"},
    {"getenv", GetEnv, 2, ".s"},
    {"system", System, 2, ".s"},
    {"remove", Remove, 2, ".s"},
    {"rename", Rename, 3, ".ss"},
};

}  // namespace

void RegisterHostLibrary(VM& vm) {
    RegisterNatives(vm, vm.Root(), HOST_FUNCTIONS, sizeof HOST_FUNCTIONS / sizeof HOST_FUNCTIONS[0]);
}

}  // namespace sq
