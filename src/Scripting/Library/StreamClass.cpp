// The script class Stream: byte, string, line and fixed-width little-endian reads and writes.
#include <cstring>
#include <string>
#include <type_traits>
#include "Engine/BinaryIO.h"
#include "Engine/NativeState.h"
#include "Engine/ScriptStream.h"
#include "Scripting/Library/ScriptLibrary.h"

namespace Ferrox3D {

namespace {

// A line longer than 1024 bytes cannot be returned whole from this buffer.
constexpr size_t READ_LINE_CAPACITY = 1025;  // lines of at most 1024 bytes

// The stream of "this"; missing says which message a closed stream gets.
Stream* ThisStream(CNativeState* pState, const char* missing, CScriptStream** ppHolder = nullptr) {
    // The Stream class is looked up through the global namespace of the state's scripting object;
    // with no scripting object, GetThis receives a null class.
    ReflectedClass* pClass = pState->GetScripting() ? pState->GetScripting()->GetGlobal()->GetStreamClass() : nullptr;
    CBaseObject* pObject;
    if (!pState->GetThis(pClass, pObject))
        return nullptr;
    // The object must be a CScriptStream whose GetStream is non-null; a holder without a stream is
    // treated as closed and reported with the caller's message.
    auto* pHolder = dynamic_cast<CScriptStream*>(pObject);
    if (!pHolder || !pHolder->GetStream()) {
        pState->Error("%s", missing);
        return nullptr;
    }
    // ppHolder is written only on success, so callers must not read it after null comes back.
    if (ppHolder)
        *ppHolder = pHolder;
    return pHolder->GetStream();
}

// Every read and write uses this message; close, length and position report "stream already
// closed" instead.
Stream* OpenStream(CNativeState* pState) { return ThisStream(pState, "stream closed"); }

bool Close(CNativeState* pState, int32_t, void*) {
    CScriptStream* pHolder;
    // Closing goes through ThisStream, so a second close fails with "stream already closed" and
    // does not call Close again.
    if (!ThisStream(pState, "stream already closed", &pHolder))
        return false;
    pHolder->Close();
    return true;
}

bool GetLength(CNativeState* pState, int32_t, void*) {
    Stream* pStream = ThisStream(pState, "stream already closed");
    if (!pStream)
        return false;
    // The length goes back as a 64-bit number, matching the long-integer property type.
    pState->ReturnNumber(static_cast<int64_t>(pStream->GetLength()));
    return true;
}

bool GetPosition(CNativeState* pState, int32_t, void*) {
    Stream* pStream = ThisStream(pState, "stream already closed");
    if (!pStream)
        return false;
    pState->ReturnNumber(static_cast<int64_t>(pStream->Tell()));
    return true;
}

// Nothing is allocated for more bytes than the stream still holds; a negative count is an error.
bool ReadBytes(CNativeState* pState, int32_t, void*) {
    Stream* pStream = OpenStream(pState);
    int64_t count;
    if (!pStream || !pState->CheckNumber(0, count))
        return false;
    if (count < 0)
        return pState->Error("negative count");
    // The bound is checked before the buffer is allocated: with 10 bytes remaining, a count of 11
    // fails without allocating or consuming anything.
    if (static_cast<uint64_t>(count) > pStream->Remaining())
        return pState->Error("unable to read");
    std::string bytes(static_cast<size_t>(count), '\0');
    // A zero count skips Read and returns an empty byte string; a short read is an error, never a
    // truncated result.
    if (count > 0 && pStream->Read(bytes.data(), bytes.size()) != bytes.size())
        return pState->Error("unable to read");
    pState->ReturnBytes(bytes.data(), bytes.size());
    return true;
}

// Writing an empty byte string writes nothing and succeeds.
bool WriteBytes(CNativeState* pState, int32_t, void*) {
    Stream* pStream = OpenStream(pState);
    size_t length = 0;
    // The argument is checked only when the stream is open, so a closed stream reports its own
    // error first.
    const uint8_t* pBytes = pStream ? pState->CheckBytes(0, length) : nullptr;
    if (!pBytes)
        return false;
    if (length > 0 && pStream->Write(pBytes, length) != length)
        return pState->Error("unable to write bytes");
    pState->ReturnBoolean(true);
    return true;
}

bool ReadString(CNativeState* pState, int32_t, void*) {
    Stream* pStream = OpenStream(pState);
    if (!pStream)
        return false;
    std::string text;
    // Strings use CBinaryReader's encoding, the same one CBinaryWriter produces in writeString, so
    // the two calls round-trip.
    if (!CBinaryReader(pStream).ReadString(text))
        return pState->Error("unable to read string");
    pState->ReturnString(text.data(), text.size());
    return true;
}

bool WriteString(CNativeState* pState, int32_t, void*) {
    Stream* pStream = OpenStream(pState);
    size_t length = 0;
    const char* text = pStream ? pState->CheckString(0, &length) : nullptr;
    if (!text)
        return false;
    if (!CBinaryWriter(pStream).WriteString(text, length))
        return pState->Error("unable to write string");
    pState->ReturnBoolean(true);
    return true;
}

bool ReadLine(CNativeState* pState, int32_t, void*) {
    CScriptStream* pHolder;
    if (!ThisStream(pState, "stream closed", &pHolder))
        return false;
    char line[READ_LINE_CAPACITY];
    size_t length = 0;
    // Lines come from the holder's own text reader, so each call continues where the last one
    // stopped; null is returned when it yields no line.
    if (pHolder->GetTextReader()->ReadLine(line, sizeof(line), &length))
        pState->ReturnString(line, length);
    else
        pState->ReturnNull();
    return true;
}

// Fixed-width values travel as their little-endian bytes.
template <typename T>
bool ReadFixed(CNativeState* pState, int32_t, void*) {
    Stream* pStream = OpenStream(pState);
    if (!pStream)
        return false;
    uint8_t bytes[sizeof(T)];
    if (pStream->Read(bytes, sizeof(T)) != sizeof(T))
        return pState->Error("unable to read");
    // Types of up to 4 bytes build into 32 bits and 8-byte types into 64, so every shift stays
    // inside the accumulator.
    typename std::conditional<sizeof(T) == 8, uint64_t, uint32_t>::type bits = 0;
    // Byte i lands at bits 8i: for readInt16 the bytes 34 12 give 0x1234, which is 4660, and FF FF
    // give 0xFFFF, which converts to -1.
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<decltype(bits)>(bytes[i]) << (8 * i);
    T value;
    if constexpr (std::is_floating_point<T>::value) {
        // For float and double, bits has exactly sizeof(T) bytes, so the whole bit pattern is
        // copied and the value is not converted numerically.
        std::memcpy(&value, &bits, sizeof(T));
    } else {
        value = static_cast<T>(bits);
    }
    pState->ReturnNumber(value);
    return true;
}

template <typename T>
bool WriteFixed(CNativeState* pState, int32_t, void*) {
    Stream* pStream = OpenStream(pState);
    T value;
    if (!pStream || !pState->CheckNumber(0, value))
        return false;
    typename std::conditional<sizeof(T) == 8, uint64_t, uint32_t>::type bits = 0;
    if constexpr (std::is_floating_point<T>::value)
        std::memcpy(&bits, &value, sizeof(T));
    else
        bits = static_cast<typename std::make_unsigned<T>::type>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    // A short write is an error, and bytes already written are not taken back here.
    if (pStream->Write(bytes, sizeof(T)) != sizeof(T))
        return pState->Error("unable to write");
    pState->ReturnBoolean(true);
    return true;
}

// Each row pairs one read name and one write name with their template instantiations and the write
// mask; float and double take "tf" where the integers take "ti".
struct tFixedWidth {
    const char* read;
    const char* write;
    const char* writeMask;
    NativeProc reader;
    NativeProc writer;
};

const tFixedWidth FIXED_WIDTH[] = {
    {"readInt8", "writeInt8", "ti", ReadFixed<int8_t>, WriteFixed<int8_t>},
    {"readUInt8", "writeUInt8", "ti", ReadFixed<uint8_t>, WriteFixed<uint8_t>},
    {"readInt16", "writeInt16", "ti", ReadFixed<int16_t>, WriteFixed<int16_t>},
    {"readUInt16", "writeUInt16", "ti", ReadFixed<uint16_t>, WriteFixed<uint16_t>},
    {"readInt32", "writeInt32", "ti", ReadFixed<int32_t>, WriteFixed<int32_t>},
    {"readUInt32", "writeUInt32", "ti", ReadFixed<uint32_t>, WriteFixed<uint32_t>},
    {"readInt64", "writeInt64", "ti", ReadFixed<int64_t>, WriteFixed<int64_t>},
    {"readUInt64", "writeUInt64", "ti", ReadFixed<uint64_t>, WriteFixed<uint64_t>},
    {"readFloat", "writeFloat", "tf", ReadFixed<float>, WriteFixed<float>},
    {"readDouble", "writeDouble", "tf", ReadFixed<double>, WriteFixed<double>},
};

}  // namespace

void RegisterStreamClass(ReflectedNamespace* pGlobal) {
    ReflectedClass* pClass = pGlobal->NewClass("Stream");
    pClass->AddProperty(nullptr, "length", ARGUMENT_LONGINTEGER, GetLength);
    pClass->AddProperty(nullptr, "position", ARGUMENT_LONGINTEGER, GetPosition);
    pClass->RegisterFunction("close", "t", Close);
    pClass->RegisterFunction("readBytes", "ti", ReadBytes);
    pClass->RegisterFunction("writeBytes", "ts", WriteBytes);
    pClass->RegisterFunction("readString", "t", ReadString);
    pClass->RegisterFunction("writeString", "ts", WriteString);
    pClass->RegisterFunction("readLine", "t", ReadLine, nullptr, true);
    // Each row registers both of its methods, and the reader's mask is always just "t".
    for (const tFixedWidth& entry : FIXED_WIDTH) {
        pClass->RegisterFunction(entry.read, "t", entry.reader);
        pClass->RegisterFunction(entry.write, entry.writeMask, entry.writer);
    }
}

}  // namespace Ferrox3D
