// io library: the `file` class (typed reads and writes, seek, tell, len, eos, flush, close), the stdin,
// stdout and stderr files, and loadfile/dofile. Hosts register it only where scripts may touch files.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "SqBaseLib.h"
#include "SqBytecode.h"
#include "SqStreamElements.h"

namespace sq {
namespace {

// The address of FILE_TAG, not its value, serves as the tag. It is passed to NewNativeClass and
// InstanceUserPointer, and the stored 0 is never read.
const int FILE_TAG = 0;

// Each file instance holds one File as its user pointer. A null handle means closed, and owned
// decides whether closing calls fclose.
struct File {
    std::FILE* handle = nullptr;
    bool owned = true;  // false for the standard streams
};

// The handle is nulled even when it is not owned. After close() a standard stream reports "the
// file is not open", but the process stream itself stays open.
void CloseFile(File& f) {
    if (f.handle && f.owned)
        std::fclose(f.handle);
    f.handle = nullptr;
}

// This is the release hook given to NewNativeClass, and Construct also calls it on a File being
// replaced. It closes the handle and then frees the File, so the pointer is dead afterwards.
void ReleaseFile(void* p) {
    auto* f = static_cast<File*>(p);
    CloseFile(*f);
    delete f;
}

// The open file of `this`, or null with an error thrown into `thrown`.
File* Open(VM& vm, int& thrown) {
    // Slot 1 is `this`. No attached File and a closed File give the same error, and callers must
    // return `thrown` as they got it.
    auto* f = static_cast<File*>(vm.InstanceUserPointer(vm.At(1), &FILE_TAG));
    if (!f || !f->handle) {
        thrown = vm.Throw("the file is not open");
        return nullptr;
    }
    return f;
}

bool ValidMode(std::string_view mode) {
    // Only these exact spellings reach fopen. Strings such as "rw" or "rb+x" are refused before
    // any open is tried.
    static const char* const MODES[] = {"r", "w", "a", "r+", "w+", "a+", "rb", "wb", "ab", "r+b", "w+b", "a+b", "rb+", "wb+", "ab+"};
    for (const char* m : MODES)
        if (mode == m)
            return true;
    return false;
}

int Construct(VM& vm) {
    std::string path(vm.At(2).As<String>()->View());
    std::string mode(vm.At(3).As<String>()->View());
    // An embedded NUL would make c_str() open a shorter path than the script passed, so such names
    // are refused.
    if (path.find('\0') != std::string::npos)
        return vm.Throw("invalid file name");
    if (!ValidMode(mode))
        return vm.Throw("invalid file mode");
    std::FILE* handle = std::fopen(path.c_str(), mode.c_str());
    if (!handle)
        return vm.Throw("cannot open file");
    auto* f = new File();
    f->handle = handle;
    // Calling constructor again on the same instance releases its earlier File, closing that
    // handle, before the new one is attached.
    if (auto* old = static_cast<File*>(vm.InstanceUserPointer(vm.At(1), &FILE_TAG)))
        ReleaseFile(old);
    vm.SetInstanceUserPointer(vm.At(1), f);
    return 0;
}

int Close(VM& vm) {
    // This skips Open, so closing an already closed file does nothing instead of throwing.
    if (auto* f = static_cast<File*>(vm.InstanceUserPointer(vm.At(1), &FILE_TAG)))
        CloseFile(*f);
    return 0;
}

int ReadN(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    // The element type arrives as an integer character code. ElementSize returns 0 for codes it
    // does not know.
    char type = char(vm.At(2).ToInt());
    size_t size = ElementSize(type);
    if (size == 0)
        return vm.Throw("invalid element type");
    uint8_t bytes[8];
    // A short read has still advanced the file position by the bytes it got before the error is
    // thrown.
    if (std::fread(bytes, 1, size, f->handle) != size)
        return vm.Throw("not enough data to read");
    vm.Push(DecodeElement(type, bytes));
    return 1;
}

int WriteN(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    // Slot 2 holds the value and slot 3 the type, the reverse of where readn takes its type.
    char type = char(vm.At(3).ToInt());
    size_t size = ElementSize(type);
    if (size == 0)
        return vm.Throw("invalid element type");
    uint8_t bytes[8];
    EncodeElement(type, vm.At(2), bytes);
    if (std::fwrite(bytes, 1, size, f->handle) != size)
        return vm.Throw("write failed");
    return 0;
}

int Seek(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    // The origin is optional (seek's count is -2) and defaults to 'b'. For example, seek(-4, 'e')
    // becomes fseek(handle, -4, SEEK_END).
    int64_t origin = vm.Top() >= 3 ? vm.At(3).ToInt() : 'b';
    int whence = origin == 'b' ? SEEK_SET : origin == 'c' ? SEEK_CUR : origin == 'e' ? SEEK_END : -1;
    if (whence < 0)
        return vm.Throw("invalid seek origin: expected 'b', 'c' or 'e'");
    // The offset is narrowed to long before fseek.
    if (std::fseek(f->handle, long(vm.At(2).ToInt()), whence) != 0)
        return vm.Throw("seek failed");
    return 0;
}

int Tell(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    vm.Push(Value(int64_t(std::ftell(f->handle))));
    return 1;
}

int Len(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    // The position is saved, the end is measured with SEEK_END, then the position is restored. At
    // position 5 in a 100-byte file this pushes 100 and leaves the position at 5.
    long at = std::ftell(f->handle);
    if (at < 0 || std::fseek(f->handle, 0, SEEK_END) != 0)
        return vm.Throw("the file has no length");
    long end = std::ftell(f->handle);
    std::fseek(f->handle, at, SEEK_SET);
    vm.Push(Value(int64_t(end)));
    return 1;
}

int Eos(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    // One byte is peeked and pushed back, so eos leaves the position unchanged. It yields true or
    // null, never false.
    int c = std::fgetc(f->handle);
    if (c != EOF)
        std::ungetc(c, f->handle);
    vm.Push(c == EOF ? Value(true) : Value());
    return 1;
}

int Flush(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    std::fflush(f->handle);
    return 0;
}

// readblob(size): up to `size` bytes from the position, as a blob; an error only when none are left.
int ReadBlob(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    int64_t wanted = vm.At(2).ToInt();
    if (wanted < 0)
        return vm.Throw("negative size");
    if (uint64_t(wanted) > MAX_BLOB_SIZE)
        return vm.Throw("blob too big");
    std::vector<uint8_t> bytes;
    constexpr size_t CHUNK = 1 << 16;  // grow with what the file really holds, not with the request
    // Reading in 64 KiB chunks and shrinking to what fread returned keeps memory near the real
    // data. Asking for 200000 bytes of a 70000-byte file reads 65536, then 4464 of a 65536 part,
    // and stops at 70000.
    while (bytes.size() < size_t(wanted)) {
        size_t at = bytes.size();
        size_t part = std::min(CHUNK, size_t(wanted) - at);
        bytes.resize(at + part);
        size_t got = std::fread(bytes.data() + at, 1, part, f->handle);
        bytes.resize(at + got);
        if (got < part)
            break;
    }
    // A request of 0 returns an empty blob without error.
    if (wanted > 0 && bytes.empty())
        return vm.Throw("no data left to read");
    // Work is charged for the bytes actually read, not the size asked for.
    vm.ChargeWork(bytes.size());
    // FreeVar(0) is the blob class bound to every method in RegisterIoLibrary.
    Value blob = NewBlob(vm, vm.FreeVar(0), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (blob.IsNull())
        return vm.Throw("the blob library is not available");
    vm.Push(blob);
    return 1;
}

int WriteBlob(VM& vm) {
    int thrown = 0;
    File* f = Open(vm, thrown);
    if (!f)
        return thrown;
    std::string_view bytes;
    if (!BlobBytes(vm, vm.At(2), bytes))
        return vm.Throw("expected a blob");
    vm.ChargeWork(bytes.size());
    // An empty blob skips fwrite and always succeeds.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f->handle) != bytes.size())
        return vm.Throw("write failed");
    return 0;
}

// Each entry gives name, function, parameter count and type mask. Slot 1 is always the instance
// ('x'). Seek's -2 pairs with its Top() check for an optional origin.
const NativeEntry FILE_METHODS[] = {
    {"constructor", Construct, 3, "xss"}, {"close", Close, 1, "x"}, {"readn", ReadN, 2, "xn"},
    {"writen", WriteN, 3, "xnn"},         {"seek", Seek, -2, "xnn"}, {"tell", Tell, 1, "x"},
    {"len", Len, 1, "x"},                 {"eos", Eos, 1, "x"},      {"flush", Flush, 1, "x"},
    {"readblob", ReadBlob, 2, "xn"},      {"writeblob", WriteBlob, 2, "xx"},
};

// loadfile(path [, raiseerror]) and dofile(path [, raiseerror]): source text or a compiled script written
// by writeclosuretofile; compile errors are thrown either way.
bool LoadFile(VM& vm, Value& closure, int& thrown) {
    std::string path(vm.At(2).As<String>()->View());
    std::ifstream in(path, std::ios::binary);
    // A path with a NUL and a file that will not open give the same message.
    if (path.find('\0') != std::string::npos || !in) {
        thrown = vm.Throw("cannot open file");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    // The whole file is read into memory and charged as work before any parsing.
    vm.ChargeWork(source.size());
    // A file that starts with BYTECODE_MAGIC goes to ReadBytecode. Anything else is treated as
    // source text.
    if (source.compare(0, BYTECODE_MAGIC.size(), BYTECODE_MAGIC) == 0) {
        std::string error;
        if (!ReadBytecode(vm, source, closure, error)) {
            thrown = vm.Throw("invalid compiled script: " + error);
            return false;
        }
        return true;
    }
    // The three leading bytes are dropped only from source text, never from compiled scripts.
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0)
        source.erase(0, 3);
    if (!vm.Compile(source, path, closure)) {
        // The compiler's own error value is rethrown, not a new message.
        thrown = vm.ThrowValue(vm.LastError());
        return false;
    }
    return true;
}

int LoadFileNative(VM& vm) {
    Value closure;
    int thrown = 0;
    if (!LoadFile(vm, closure, thrown))
        return thrown;
    vm.Push(closure);
    return 1;
}

int DoFile(VM& vm) {
    Value closure;
    int thrown = 0;
    if (!LoadFile(vm, closure, thrown))
        return thrown;
    Value result;
    // The caller's `this` from slot 1 is passed as the single argument to the loaded closure.
    Value self = vm.At(1);
    vm.CallValue(closure, &self, 1, result);
    vm.Push(result);
    return 1;
}

const NativeEntry IO_FUNCTIONS[] = {
    {"loadfile", LoadFileNative, -2, ".sb"},
    {"dofile", DoFile, -2, ".sb"},
};

// owned is false so close() never fcloses the process streams. If CreateInstance fails, the File
// is freed here and the global is not set.
void AddStandardStream(VM& vm, const Value& cls, const char* name, std::FILE* handle) {
    auto* f = new File();
    f->handle = handle;
    f->owned = false;
    Value instance = vm.CreateInstance(cls, f);
    if (instance.IsNull()) {
        delete f;
        return;
    }
    VM::RawSet(vm.Root(), vm.MakeString(name), instance);
}

}  // namespace

void RegisterIoLibrary(VM& vm) {
    // ReleaseFile becomes the class's release hook, so a collected instance closes its owned
    // handle.
    Value cls = vm.NewNativeClass(Value(), &FILE_TAG, ReleaseFile);
    // readblob makes instances of the blob class registered before this library, whatever scripts later
    // do to the root table.
    Value blobClass;
    VM::RawGet(vm.Root(), vm.MakeString("blob"), blobClass);
    for (const NativeEntry& e : FILE_METHODS)
        vm.AddMember(cls, vm.MakeString(e.name), vm.NewNative(e.fn, e.name, {blobClass}, e.paramCheck, e.typeMask));
    // The class is published before the stream instances are built from it.
    VM::RawSet(vm.Root(), vm.MakeString("file"), cls);
    AddStandardStream(vm, cls, "stdin", stdin);
    AddStandardStream(vm, cls, "stdout", stdout);
    AddStandardStream(vm, cls, "stderr", stderr);
    RegisterNatives(vm, vm.Root(), IO_FUNCTIONS, sizeof IO_FUNCTIONS / sizeof IO_FUNCTIONS[0]);
}

}  // namespace sq
