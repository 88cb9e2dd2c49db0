// Blob library: the `blob` class (a growable byte buffer with a read/write position) and the byte-order
// and bit-cast helpers castf2i, casti2f, swap2, swap4 and swapfloat.
#include <algorithm>
#include <cstring>
#include <vector>

#include "SqBaseLib.h"
#include "SqStreamElements.h"

namespace sq {
namespace {

// Only this constant's address is used, as the type tag shared by the blob class and every
// InstanceUserPointer lookup.
const int BLOB_TAG = 0;

struct Blob {
    std::vector<uint8_t> bytes;
    // Reads, writes, seeks and resizes all keep pos within 0..bytes.size(), which lets size()-pos
    // below never underflow.
    size_t pos = 0;  // never beyond bytes.size()
};

// This is the release hook given to NewNativeClass, and it frees the Blob attached to an instance.
void ReleaseBlob(void* p) { delete static_cast<Blob*>(p); }

// The result is null when the receiver is not a blob instance or has no Blob attached yet, so
// every method checks it before use.
Blob* Self(VM& vm) { return static_cast<Blob*>(vm.InstanceUserPointer(vm.At(1), &BLOB_TAG)); }

int NotABlob(VM& vm) { return vm.Throw("the blob is not initialised"); }

// On failure the result of Throw is stored in `thrown` for the caller to return. With a limit of 1
// << 26, a size of 67108864 is accepted and 67108865 throws.
bool CheckedSize(VM& vm, int64_t size, size_t& out, int& thrown) {
    if (size < 0) {
        thrown = vm.Throw("negative size");
        return false;
    }
    if (uint64_t(size) > MAX_BLOB_SIZE) {
        thrown = vm.Throw("blob too big");
        return false;
    }
    out = size_t(size);
    return true;
}

int Construct(VM& vm) {
    size_t size = 0;
    int thrown = 0;
    // The size argument is optional, so blob() makes an empty blob.
    if (vm.Top() >= 2 && !CheckedSize(vm, vm.At(2).ToInt(), size, thrown))
        return thrown;
    vm.ChargeWork(size);
    // Reusing the attached Blob avoids leaking it; the bytes are zero-filled to the new size and
    // the position goes back to the start.
    if (Blob* existing = Self(vm)) {  // the constructor called again on a live blob
        existing->bytes.assign(size, 0);
        existing->pos = 0;
        return 0;
    }
    auto* blob = new Blob();
    blob->bytes.resize(size);
    vm.SetInstanceUserPointer(vm.At(1), blob);
    return 0;
}

int Cloned(VM& vm) {
    Blob* original = static_cast<Blob*>(vm.InstanceUserPointer(vm.At(2), &BLOB_TAG));
    // If the source has no Blob, the clone is left without one, and its later methods throw "not
    // initialised".
    if (original) {
        vm.ChargeWork(original->bytes.size());
        // The copy takes both the bytes and the read/write position of the original.
        vm.SetInstanceUserPointer(vm.At(1), new Blob(*original));
    }
    return 0;
}

int Len(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    vm.Push(Value(int64_t(b->bytes.size())));
    return 1;
}

int Tell(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    vm.Push(Value(int64_t(b->pos)));
    return 1;
}

int Eos(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    // A blob at its end yields true, and otherwise the result is null.
    vm.Push(b->pos >= b->bytes.size() ? Value(true) : Value());
    return 1;
}

int Flush(VM& vm) { return Self(vm) ? 0 : NotABlob(vm); }

int Seek(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    int64_t offset = vm.At(2).ToInt();
    // Without an origin argument the offset counts from the beginning.
    int64_t origin = vm.Top() >= 3 ? vm.At(3).ToInt() : 'b';
    int64_t from = origin == 'b' ? 0 : origin == 'c' ? int64_t(b->pos) : origin == 'e' ? int64_t(b->bytes.size()) : -1;
    if (from < 0)
        return vm.Throw("invalid seek origin: expected 'b', 'c' or 'e'");
    // The new position must stay within 0..size. For example, a 10-byte blob at pos 4 accepts
    // seek(-2,'c') and moves to 2, but seek(7,'c') fails because 7 > 10-4.
    if (offset < -from || offset > int64_t(b->bytes.size()) - from)
        return vm.Throw("seek out of range");
    b->pos = size_t(from + offset);
    return 0;
}

int Resize(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    size_t size = 0;
    int thrown = 0;
    if (!CheckedSize(vm, vm.At(2).ToInt(), size, thrown))
        return thrown;
    // The charge is the absolute change in size, so shrinking costs as much as growing by the same
    // amount.
    vm.ChargeWork(size > b->bytes.size() ? size - b->bytes.size() : b->bytes.size() - size);
    b->bytes.resize(size);
    // Shrinking below the position pulls the position back to the new end.
    b->pos = std::min(b->pos, size);
    return 0;
}

// Writes at the position, growing the blob as needed; false when it would grow beyond the limit.
bool WriteBytes(Blob& b, const void* data, size_t size) {
    // The check is written as a subtraction so that pos + size cannot overflow; pos never exceeds
    // the limit, so the subtraction cannot wrap.
    if (size > MAX_BLOB_SIZE - b.pos)
        return false;
    // Writing past the end grows the blob, for example pos 10 plus 4 bytes on a 12-byte blob gives
    // 14 bytes. A write that stays inside the blob overwrites in place.
    if (b.pos + size > b.bytes.size())
        b.bytes.resize(b.pos + size);
    if (size > 0)
        std::memcpy(b.bytes.data() + b.pos, data, size);
    b.pos += size;
    return true;
}

int ReadN(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    // The element type is given as a character code, and ElementSize returns 0 for any code it
    // does not know.
    char type = char(vm.At(2).ToInt());
    size_t size = ElementSize(type);
    if (size == 0)
        return vm.Throw("invalid element type");
    if (b->bytes.size() - b->pos < size)
        return vm.Throw("not enough data to read");
    vm.Push(DecodeElement(type, b->bytes.data() + b->pos));
    b->pos += size;
    return 1;
}

int WriteN(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    // For writen the value comes first and the type second, which is the reverse of readn's single
    // type argument.
    char type = char(vm.At(3).ToInt());
    size_t size = ElementSize(type);
    if (size == 0)
        return vm.Throw("invalid element type");
    // Eight bytes cover the largest element, and only `size` of them are appended.
    uint8_t bytes[8];
    EncodeElement(type, vm.At(2), bytes);
    if (!WriteBytes(*b, bytes, size))
        return vm.Throw("blob too big");
    return 0;
}

// A new blob of the native class `self` descends from (a script subclass's constructor is not run).
Value NewBlobLike(VM& vm, const Value& self, const uint8_t* data, size_t size) {
    Class* cls = self.As<Instance>()->cls.get();
    // The walk climbs past script subclasses to the outermost ancestor that still carries the blob
    // tag, and that class is the one instantiated.
    while (cls->base && cls->base->typeTag == &BLOB_TAG)
        cls = cls->base.get();
    auto* blob = new Blob();
    blob->bytes.assign(data, data + size);
    Value instance = vm.CreateInstance(Value(static_cast<Object*>(cls)), blob);
    // If no instance could be made, the Blob was never attached, so it is freed here.
    if (instance.IsNull())
        delete blob;
    return instance;
}

int ReadBlob(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    int64_t wanted = vm.At(2).ToInt();
    if (wanted < 0)
        return vm.Throw("negative size");
    // The requested size is capped first by the blob limit and then by the bytes left. For
    // example, wanting 8 with 5 left yields a 5-byte blob.
    size_t size = std::min(size_t(std::min<uint64_t>(uint64_t(wanted), MAX_BLOB_SIZE)), b->bytes.size() - b->pos);
    // A request of 0 returns an empty blob even at the end, while a positive request with nothing
    // left throws.
    if (wanted > 0 && size == 0)
        return vm.Throw("no data left to read");
    vm.ChargeWork(size);
    Value result = NewBlobLike(vm, vm.At(1), b->bytes.data() + b->pos, size);
    b->pos += size;
    vm.Push(result);
    return 1;
}

int WriteBlob(VM& vm) {
    Blob* b = Self(vm);
    Blob* source = static_cast<Blob*>(vm.InstanceUserPointer(vm.At(2), &BLOB_TAG));
    if (!b || !source)
        return NotABlob(vm);
    vm.ChargeWork(source->bytes.size());
    // WriteBytes may resize the target vector, which would invalidate a data pointer into it when
    // source and target are the same blob.
    std::vector<uint8_t> copy = source->bytes;  // the source may be this blob
    if (!WriteBytes(*b, copy.data(), copy.size()))
        return vm.Throw("blob too big");
    return 0;
}

template <size_t N>
int SwapElements(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    vm.ChargeWork(b->bytes.size());
    // Only whole N-byte groups are reversed, so with 7 bytes swap4 reverses the first four and
    // leaves the last three.
    for (size_t i = 0; i + N <= b->bytes.size(); i += N)
        std::reverse(b->bytes.begin() + long(i), b->bytes.begin() + long(i + N));
    return 0;
}

bool ByteIndex(VM& vm, Blob& b, size_t& index) {
    const Value& key = vm.At(2);
    // Only integer keys in 0..size-1 index bytes; a float key such as 1.0 is rejected.
    if (key.type() != Type::Integer || key.ToInt() < 0 || uint64_t(key.ToInt()) >= b.bytes.size())
        return false;
    index = size_t(key.ToInt());
    return true;
}

int GetByte(VM& vm) {
    Blob* b = Self(vm);
    size_t index = 0;
    if (!b || !ByteIndex(vm, *b, index))
        return vm.Throw("index out of range");
    vm.Push(Value(int64_t(b->bytes[index])));
    return 1;
}

int SetByte(VM& vm) {
    Blob* b = Self(vm);
    size_t index = 0;
    if (!b || !ByteIndex(vm, *b, index))
        return vm.Throw("index out of range");
    if (vm.At(3).type() != Type::Integer && vm.At(3).type() != Type::Float)
        return vm.Throw("a blob byte must be a number");
    // Only the low 8 bits are stored, so 300 becomes 44 and -1 becomes 255.
    b->bytes[index] = uint8_t(vm.At(3).ToInt());
    return 0;
}

int NextIndex(VM& vm) {
    Blob* b = Self(vm);
    if (!b)
        return NotABlob(vm);
    // Iteration starts from a null key. For a 3-byte blob the keys go null, 0, 1, 2, and the step
    // after 2 pushes null.
    int64_t next = vm.At(2).IsNull() ? 0 : vm.At(2).ToInt() + 1;
    vm.Push(next >= 0 && uint64_t(next) < b->bytes.size() ? Value(next) : Value());
    return 1;
}

int TypeName(VM& vm) {
    vm.Push(vm.MakeString("blob"));
    return 1;
}

const NativeEntry BLOB_METHODS[] = {
    {"constructor", Construct, -1, "xn"}, {"_cloned", Cloned, 2, "xx"},     {"len", Len, 1, "x"},
    {"tell", Tell, 1, "x"},               {"eos", Eos, 1, "x"},             {"flush", Flush, 1, "x"},
    {"seek", Seek, -2, "xnn"},            {"resize", Resize, 2, "xn"},      {"readn", ReadN, 2, "xn"},
    {"writen", WriteN, 3, "xnn"},         {"readblob", ReadBlob, 2, "xn"},  {"writeblob", WriteBlob, 2, "xx"},
    {"swap2", SwapElements<2>, 1, "x"},   {"swap4", SwapElements<4>, 1, "x"}, {"_get", GetByte, 2, "x."},
    {"_set", SetByte, 3, "x.."},          {"_nexti", NextIndex, 2, "x."},   {"_typeof", TypeName, 1, "x"},
};

int CastFloatToInt(VM& vm) {
    float f = vm.At(2).ToFloat();
    int32_t bits;
    // The float's bits are read as a signed 32-bit integer, so a set sign bit gives a negative
    // result.
    std::memcpy(&bits, &f, 4);
    vm.Push(Value(int64_t(bits)));
    return 1;
}

int CastIntToFloat(VM& vm) {
    uint32_t bits = uint32_t(vm.At(2).ToInt());
    float f;
    std::memcpy(&f, &bits, 4);
    vm.Push(Value(f));
    return 1;
}

int Swap2(VM& vm) {
    uint16_t v = uint16_t(vm.At(2).ToInt());
    // The result is sign-extended from 16 bits. For example 0x1234 gives 0x3412, and 0x00FF gives
    // 0xFF00, which reads as -256.
    vm.Push(Value(int64_t(int16_t(uint16_t((v >> 8) | (v << 8))))));
    return 1;
}

uint32_t ByteSwap32(uint32_t v) {
    // This reverses the four bytes, for example 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

int Swap4(VM& vm) {
    vm.Push(Value(int64_t(int32_t(ByteSwap32(uint32_t(vm.At(2).ToInt()))))));
    return 1;
}

// The argument is narrowed to a 32-bit float before its bytes are reversed, and the swapped bits
// are reinterpreted as a float.
int SwapFloat(VM& vm) {
    float f = vm.At(2).ToFloat();
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    bits = ByteSwap32(bits);
    std::memcpy(&f, &bits, 4);
    vm.Push(Value(f));
    return 1;
}

const NativeEntry BLOB_FUNCTIONS[] = {
    {"castf2i", CastFloatToInt, 2, ".n"}, {"casti2f", CastIntToFloat, 2, ".n"}, {"swap2", Swap2, 2, ".n"},
    {"swap4", Swap4, 2, ".n"},            {"swapfloat", SwapFloat, 2, ".n"},
};

}  // namespace

Value NewBlob(VM& vm, const Value& blobClass, std::string_view bytes) {
    // The call returns null for anything other than the blob class itself, or for bytes over the
    // blob limit.
    if (blobClass.type() != Type::Class || blobClass.As<Class>()->typeTag != &BLOB_TAG || bytes.size() > MAX_BLOB_SIZE)
        return Value();
    auto* blob = new Blob();
    blob->bytes.assign(bytes.begin(), bytes.end());
    Value instance = vm.CreateInstance(blobClass, blob);
    if (instance.IsNull())
        delete blob;
    return instance;
}

bool BlobBytes(VM& vm, const Value& value, std::string_view& bytes) {
    auto* blob = static_cast<Blob*>(vm.InstanceUserPointer(value, &BLOB_TAG));
    if (!blob)
        return false;
    // The view points into the blob's own vector, so any later resize or write that grows the blob
    // invalidates it.
    bytes = std::string_view(reinterpret_cast<const char*>(blob->bytes.data()), blob->bytes.size());
    return true;
}

void RegisterBlobLibrary(VM& vm) {
    Value cls = vm.NewNativeClass(Value(), &BLOB_TAG, ReleaseBlob);
    // Methods are added as class members with AddMember, while the byte-order helpers below go
    // into the root table as plain functions.
    for (const NativeEntry& e : BLOB_METHODS)
        vm.AddMember(cls, vm.MakeString(e.name), vm.NewNative(e.fn, e.name, {}, e.paramCheck, e.typeMask));
    VM::RawSet(vm.Root(), vm.MakeString("blob"), cls);
    RegisterNatives(vm, vm.Root(), BLOB_FUNCTIONS, sizeof BLOB_FUNCTIONS / sizeof BLOB_FUNCTIONS[0]);
}

}  // namespace sq
