// Command-line runner for Squirrel scripts: kestro-sq [--trace] FILE.nut compiles and runs the file. With
// --trace every script is compiled with debug information and runs under a debug hook that does nothing,
// which must not change what it does.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Squirrel/SqVM.h"

namespace {

void PrintCallStack(const std::vector<sq::StackInfo>& stack) {
    std::fprintf(stderr, "\nCALLSTACK\n");
    for (const sq::StackInfo& frame : stack) {
        if (frame.line < 0)
            std::fprintf(stderr, "*FUNCTION [%s()] NATIVE\n", frame.function.c_str());
        else
            std::fprintf(stderr, "*FUNCTION [%s()] %s line [%d]\n", frame.function.c_str(), frame.source.c_str(),
                         frame.line);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool trace = argc >= 2 && std::string(argv[1]) == "--trace";
    if (trace) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestro-sq [--trace] FILE.nut [arguments...]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot open '%s'\n", argv[1]);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0)  // a UTF-8 byte-order mark is not part of the script
        source.erase(0, 3);

    sq::VM vm;
    sq::RegisterIoLibrary(vm);
    sq::RegisterHostLibrary(vm);
    vm.SetCompileErrorHandler([](const sq::CompileError& e) {
        std::fprintf(stderr, "%s line = (%d) column = (%d) : error %s\n", e.source.c_str(), e.line, e.column,
                     e.message.c_str());
    });
    if (trace) {
        sq::Value makeHook, hook;
        vm.Compile("return function(event, source, line, name) {}", "trace", makeHook);
        vm.Call(makeHook, {vm.Root()}, &hook);
        vm.SetDebugHook(hook);
        vm.EnableDebugInfo(true);
    }
    sq::Value main;
    if (!vm.Compile(source, argv[1], main))
        return 1;
    std::vector<sq::Value> args{vm.Root()};
    for (int i = 2; i < argc; ++i)
        args.push_back(vm.MakeString(argv[i]));
    if (!vm.Call(main, args)) {
        std::fflush(stdout);
        std::fprintf(stderr, "\nAN ERROR HAS OCCURRED [%s]\n", vm.ToString(vm.LastError()).c_str());
        PrintCallStack(vm.ErrorStack());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
