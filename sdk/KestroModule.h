// Kestro native module interface: everything a module needs to extend the server's script API.
//
// A module is a shared object that exports `RegisterModule` (required), and optionally
// `MODULE_NAME` and `UnregisterModule`. It talks to the server only through the interfaces below:
// reference-counted tables of virtual functions, each identified by a 16-byte id. The order of
// the functions in every interface, the ids and the result codes are the binary interface between
// server and module; they never change within an API version (GetAPIVersion).
//
// Rules every module follows:
// - Interface pointers received through out-parameters are counted: Release them when done.
// - Texts returned by GetName, GetTypeName, ToString and GetError are borrowed.
// - Everything runs on the server's main thread; reference counts are plain integers.
// - An INativeState is valid only during the native call it was handed to.
// - A native returns true on success, or false after INativeState::SetError.
//
// This header is self-contained: it needs only the C++17 standard library.
#ifndef KESTRO_MODULE_H
#define KESTRO_MODULE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define KESTRO_MODULE_VISIBLE __declspec(dllexport)
#else
#define KESTRO_MODULE_VISIBLE __attribute__((visibility("default")))
#endif
// Before RegisterModule and UnregisterModule.
#define KESTRO_MODULE_EXPORT extern "C" KESTRO_MODULE_VISIBLE
// Exports MODULE_NAME: KESTRO_MODULE_NAME("example") makes the namespace module.example.
#define KESTRO_MODULE_NAME(text) \
    extern "C" {                 \
    KESTRO_MODULE_VISIBLE const char* MODULE_NAME = text; \
    }

// The API version GetAPIVersion reports.
constexpr uint32_t KESTRO_MODULE_API_MAJOR = 1;
constexpr uint32_t KESTRO_MODULE_API_MINOR = 1;

// Result codes of interface operations.
enum eModuleResult : int32_t {
    MODULE_OK = 0,                    // success; for predicates of this type and IsA: true
    MODULE_FALSE = 1,                 // false, for predicates of this type and IsA
    MODULE_FAILED = -1,               // failure with an error text set (SetError, GetError)
    MODULE_NOT_SUPPORTED = -2,        // not supported or not possible
    MODULE_REGISTRATION_FAILED = -3,  // registration failed
    MODULE_OUT_OF_RANGE = -4,         // index or value out of range
    MODULE_NOT_AVAILABLE = -5,        // interface, name or object not available
    MODULE_NULL_POINTER = -6,         // a required pointer argument is null
    MODULE_NO_VALUE = -7,             // creation failed, conversion impossible, or a value already returned
};

// Log levels of IModuleInterface::Log.
enum eModuleLogLevel : uint32_t {
    MODULE_LOG_NONE = 0,
    MODULE_LOG_VERBOSE = 1,
    MODULE_LOG_DEBUG = 2,
    MODULE_LOG_INFO = 3,
    MODULE_LOG_WARN = 4,
    MODULE_LOG_ERROR = 5,
    MODULE_LOG_CRITICAL = 6,
};

// Tags of script values (IArgument::GetType) and property type codes.
enum eModuleValueType : uint8_t {
    MODULE_VALUE_NULL = 0,
    MODULE_VALUE_BOOLEAN = 1,
    MODULE_VALUE_STRING = 2,
    MODULE_VALUE_INTEGER = 4,
    MODULE_VALUE_NUMBER = 5,
    MODULE_VALUE_ELEMENT = 6,
    MODULE_VALUE_INSTANCE = 7,
    MODULE_VALUE_VECTOR2D = 8,
    MODULE_VALUE_VECTOR3D = 9,
    MODULE_VALUE_VECTOR4D = 10,
    MODULE_VALUE_MATRIX4X4 = 11,
    MODULE_VALUE_UNDEFINED = 12,
    MODULE_VALUE_LONG_INTEGER = 15,
    MODULE_VALUE_DOUBLE = 16,
    MODULE_VALUE_ARRAY = 17,
    MODULE_VALUE_DICTIONARY = 18,
    MODULE_VALUE_FUNCTION = 19,
    MODULE_VALUE_BYTES = 21,
};

// An interface id: 16 bytes in memory order.
struct tUUID {
    uint8_t m_Bytes[16];
};
inline bool operator==(const tUUID& a, const tUUID& b) { return memcmp(a.m_Bytes, b.m_Bytes, 16) == 0; }
inline bool operator!=(const tUUID& a, const tUUID& b) { return !(a == b); }

// The interface ids, one row each.
#define KESTRO_MODULE_INTERFACES(X)                                                                          \
    X(ModuleInterface, 0xa8, 0xdd, 0x54, 0xf8, 0x5a, 0xfd, 0x38, 0x46, 0xb3, 0x91, 0x71, 0xfd, 0x58, 0xe5, 0x8d, 0x57) \
    X(DefineHandlers, 0x8a, 0x74, 0x62, 0x05, 0x92, 0x73, 0x89, 0x44, 0xb2, 0xf5, 0x10, 0x60, 0x32, 0x7f, 0xa2, 0xc8)  \
    X(ArgumentFactory, 0x20, 0x07, 0xc3, 0x4a, 0x9f, 0x6d, 0xfd, 0x4d, 0xbc, 0x80, 0x6d, 0x6a, 0x02, 0x3d, 0xd0, 0xd1) \
    X(Scripting, 0xc6, 0x55, 0x2d, 0xc1, 0x90, 0x5c, 0xa9, 0x41, 0xaa, 0x43, 0x5e, 0xe2, 0x71, 0x5c, 0x40, 0xa5)       \
    X(ReflectedClass, 0x5d, 0xf8, 0xa8, 0x0b, 0x86, 0x98, 0xff, 0x40, 0x8c, 0xf0, 0x90, 0xcb, 0x1f, 0x9a, 0x6d, 0x8a)  \
    X(ReflectedNamespace, 0xa7, 0xc5, 0x36, 0x72, 0xe2, 0x6f, 0x07, 0x46, 0xb7, 0x07, 0x9d, 0xbf, 0x40, 0x11, 0x24, 0xaf) \
    X(NativeState, 0x63, 0xc8, 0xb5, 0x71, 0x85, 0x89, 0x8c, 0x4a, 0xbc, 0x68, 0xf5, 0x26, 0x4a, 0xee, 0x78, 0xf9)     \
    X(Function, 0x29, 0xb0, 0xca, 0x4b, 0x06, 0x1f, 0x41, 0x4d, 0x96, 0x25, 0x21, 0xd2, 0x77, 0x50, 0xb5, 0x01)        \
    X(Dictionary, 0x97, 0x82, 0x21, 0xd2, 0x6a, 0x37, 0xd5, 0x46, 0x93, 0x84, 0xfc, 0x43, 0xbf, 0x3b, 0x66, 0x34)      \
    X(Array, 0x65, 0xef, 0x2b, 0xb8, 0x8a, 0x9b, 0x1e, 0x40, 0x93, 0xdf, 0xae, 0xf0, 0x5d, 0xa6, 0x5e, 0x8a)           \
    X(Argument, 0xdb, 0x3b, 0x90, 0xf3, 0x5e, 0x42, 0x9d, 0x4b, 0xac, 0x1b, 0x6b, 0x10, 0xc5, 0x02, 0xbf, 0x63)        \
    X(Stream, 0x66, 0x6f, 0xd2, 0x36, 0x21, 0x3e, 0x51, 0x42, 0x85, 0x8b, 0x91, 0xd0, 0x1d, 0xcb, 0x9c, 0xae)          \
    X(BaseObject, 0x37, 0x85, 0x07, 0x8d, 0x8f, 0xe5, 0x73, 0x43, 0x84, 0x87, 0x5d, 0x2d, 0x09, 0xe6, 0x74, 0x15)

#define KESTRO_MODULE_DECLARE_ID(name, ...) constexpr tUUID ID_##name = {{__VA_ARGS__}};
KESTRO_MODULE_INTERFACES(KESTRO_MODULE_DECLARE_ID)
#undef KESTRO_MODULE_DECLARE_ID

class INativeState;
class IArgument;
class IArray;
class IFunction;
class IStream;
class IBaseObject;
class IScripting;
class IDefineHandlers;
class IReflectedNamespace;
class IReflectedClass;

// Functions, constructors, methods and property accessors of a module. The argument count does
// not include "this"; pUser is the pointer given at registration.
typedef bool (*ModuleNative)(INativeState* pState, int32_t argumentCount, void* pUser);
// Runs when the engine object it was added to (IBaseObject::AddDestructor) is destroyed.
typedef void (*ModuleObjectDestructor)(IBaseObject* pObject, void* pUser);

class IUnknown {
public:
    // MODULE_OK and a counted pointer when the object offers that interface.
    virtual int32_t GetInterface(const tUUID& id, void** ppInterface) = 0;
    // Both return the new count.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Handed to RegisterModule.
class IModuleInterface : public IUnknown {
public:
    virtual int32_t GetAPIVersion(uint32_t& major, uint32_t& minor) = 0;
    // ID_ArgumentFactory: a new IArgumentFactory; ID_BaseObject: a new plain engine object.
    virtual int32_t CreateInstance(const tUUID& id, void** ppInstance) = 0;
    virtual int32_t GetScripting(IScripting** ppScripting) = 0;
    // The module's own namespace; MODULE_FAILED before SetInternalName.
    virtual int32_t GetNamespace(IReflectedNamespace** ppNamespace) = 0;
    // Adds (or finds) that namespace under "module" and makes it the module's; once only.
    virtual int32_t SetInternalName(const char* name) = 0;
    virtual int32_t Log(uint32_t level, const char* text) = 0;
    // Sets the error text; during RegisterModule it also marks the registration as failed.
    virtual int32_t SetError(const char* text) = 0;
    virtual const char* GetError() = 0;

protected:
    ~IModuleInterface() = default;
};

class IScripting : public IUnknown {
public:
    virtual int32_t GetGlobal(IReflectedNamespace** ppNamespace) = 0;
    virtual int32_t CollectGarbage() = 0;
    virtual int32_t GetDefineHandlers(IDefineHandlers** ppDefines) = 0;

protected:
    ~IScripting() = default;
};

// Named 32-bit integer constants every script language sees as globals.
class IDefineHandlers : public IUnknown {
public:
    virtual int32_t DefineSigned(const char* name, int32_t value) = 0;
    virtual int32_t DefineUnsigned(const char* name, uint32_t value) = 0;

protected:
    ~IDefineHandlers() = default;
};

class IReflectedNamespace : public IUnknown {
public:
    virtual int32_t Clear() = 0;
    // A direct child of exactly that name; MODULE_NOT_AVAILABLE otherwise.
    virtual int32_t GetNamespace(const char* name, IReflectedNamespace** ppNamespace) = 0;
    // The child of that name, made when missing.
    virtual int32_t AddNamespace(const char* name, IReflectedNamespace** ppNamespace) = 0;
    // The mask lists the arguments: b boolean, i/u/f numbers, s string, v vector, x any value,
    // | before the optional ones, * for any number more.
    virtual int32_t RegisterFunction(const char* name, const char* mask, ModuleNative native, void* pUser) = 0;
    // The setter may be null (read-only property); the getter is required.
    virtual int32_t AddProperty(void* pUser, const char* name, uint8_t type, ModuleNative getter,
                                ModuleNative setter) = 0;
    // pBase may be null.
    virtual int32_t NewClass(IReflectedClass** ppClass, const char* name, IReflectedClass* pBase) = 0;
    virtual const char* GetName() = 0;

protected:
    ~IReflectedNamespace() = default;
};

class IReflectedClass : public IUnknown {
public:
    virtual const char* GetName() = 0;
    virtual int32_t Clear() = 0;
    // MODULE_OK when this class is pClass or derives from it, MODULE_FALSE otherwise.
    virtual int32_t IsA(IReflectedClass* pClass) = 0;
    // The constructor returns the new object (INativeState::ReturnObject).
    virtual int32_t RegisterConstructor(const char* mask, ModuleNative native, void* pUser) = 0;
    virtual int32_t RegisterClone(ModuleNative native, void* pUser) = 0;
    virtual int32_t RegisterMove(ModuleNative native, void* pUser) = 0;
    virtual int32_t RegisterToString(ModuleNative native, void* pUser) = 0;
    // A method: it sees the instance through INativeState::GetThis.
    virtual int32_t RegisterFunction(const char* name, const char* mask, ModuleNative native, void* pUser) = 0;
    // Accessors see the instance through GetThis; the setter gets the new value as argument 0.
    virtual int32_t AddProperty(void* pUser, const char* name, uint8_t type, ModuleNative getter,
                                ModuleNative setter) = 0;

protected:
    ~IReflectedClass() = default;
};

// One native call: its arguments, "this", its return value and its error.
class INativeState : public IUnknown {
public:
    // Formats the text (at most 4096 bytes) and makes it the call's script error.
    virtual int32_t SetError(const char* format, ...) = 0;
    // MODULE_OUT_OF_RANGE beyond the last argument.
    virtual int32_t GetArgument(size_t index, IArgument** ppArgument) = 0;

    // Argument checks: on failure they set the script error and return false (null for CheckString).
    virtual bool CheckBoolean(size_t index, bool& value) = 0;
    virtual bool CheckInt32(size_t index, int32_t& value) = 0;
    virtual bool CheckUInt32(size_t index, uint32_t& value) = 0;
    virtual bool CheckInt64(size_t index, int64_t& value) = 0;
    virtual bool CheckUInt64(size_t index, uint64_t& value) = 0;
    virtual bool CheckSingle(size_t index, float& value) = 0;
    virtual bool CheckDouble(size_t index, double& value) = 0;
    virtual const char* CheckString(size_t index, size_t* pLength) = 0;
    virtual bool CheckVector2D(size_t index, float* pComponents) = 0;
    virtual bool CheckVector3D(size_t index, float* pComponents) = 0;
    virtual bool CheckVector4D(size_t index, float* pComponents) = 0;  // always false
    virtual bool CheckMatrix4x4(size_t index, float* pComponents) = 0;
    // An instance of pClass (or a derived class); with allowNull also null, which gives null.
    virtual bool CheckClass(IReflectedClass* pClass, size_t index, bool allowNull, IBaseObject** ppObject) = 0;
    virtual bool CheckObject(size_t index, IBaseObject** ppObject) = 0;
    virtual bool CheckFunction(size_t index, IFunction** ppFunction) = 0;
    virtual bool CheckStream(size_t index, IStream** ppStream) = 0;  // always false with a null result
    virtual bool CheckThis(IBaseObject** ppObject, IReflectedClass* pClass) = 0;
    // MODULE_NOT_AVAILABLE without an instance; MODULE_FAILED when it is not of the class.
    virtual int32_t GetThis(IBaseObject** ppObject, IReflectedClass* pClass) = 0;

    // Return values: one per call; a second gives MODULE_NO_VALUE and keeps the first.
    virtual int32_t Return(IArgument* pValue) = 0;
    virtual int32_t ReturnNull() = 0;
    virtual int32_t ReturnUndefined() = 0;
    virtual int32_t ReturnBoolean(bool value) = 0;
    virtual int32_t ReturnString(const char* text, size_t length) = 0;
    virtual int32_t ReturnStringZ(const char* text) = 0;
    virtual int32_t ReturnInt32(int32_t value) = 0;
    virtual int32_t ReturnUInt32(uint32_t value) = 0;
    virtual int32_t ReturnInt64(int64_t value) = 0;
    virtual int32_t ReturnUInt64(uint64_t value) = 0;
    virtual int32_t ReturnSingle(float value) = 0;
    virtual int32_t ReturnDouble(double value) = 0;
    virtual int32_t ReturnVector2D(const float* pComponents) = 0;
    virtual int32_t ReturnVector3D(const float* pComponents) = 0;
    virtual int32_t ReturnVector4D(const float* pComponents) = 0;  // MODULE_NOT_SUPPORTED
    virtual int32_t ReturnMatrix4x4(const float* pComponents) = 0;
    virtual int32_t ReturnObject(IBaseObject* pObject) = 0;
    virtual int32_t ReturnStream(IStream* pStream) = 0;

protected:
    ~INativeState() = default;
};

// A script value. A value of type array, dictionary or function also answers GetInterface for
// ID_Array, ID_Dictionary or ID_Function.
class IArgument : public IUnknown {
public:
    virtual int32_t Clone(IArgument** ppCopy) = 0;
    virtual uint8_t GetType() = 0;
    virtual const char* GetTypeName() = 0;
    virtual bool IsNull() = 0;  // null or undefined
    virtual bool IsBoolean() = 0;
    virtual bool IsString() = 0;
    virtual bool IsObject() = 0;  // element or instance
    virtual bool IsVector2D() = 0;
    virtual bool IsVector3D() = 0;
    virtual bool IsVector4D() = 0;
    virtual bool IsMatrix4x4() = 0;
    virtual bool IsNumber() = 0;
    virtual bool IsArray() = 0;
    virtual bool IsDictionary() = 0;
    virtual bool IsFunction() = 0;
    // MODULE_OK when the value is true, MODULE_FALSE when false.
    virtual int32_t ToBoolean() = 0;
    virtual int32_t ToString(const char** pText, size_t* pLength) = 0;
    // pClass may be null (any object).
    virtual int32_t ToObject(IBaseObject** ppObject, IReflectedClass* pClass) = 0;
    virtual int32_t ToVector2D(float* pComponents) = 0;
    virtual int32_t ToVector3D(float* pComponents) = 0;
    virtual int32_t ToVector4D(float* pComponents) = 0;  // MODULE_NOT_SUPPORTED
    virtual int32_t ToMatrix4x4(float* pComponents) = 0;
    virtual int32_t ToInt32(int32_t* pValue) = 0;
    virtual int32_t ToUInt32(uint32_t* pValue) = 0;
    virtual int32_t ToInt64(int64_t* pValue) = 0;
    virtual int32_t ToUInt64(uint64_t* pValue) = 0;
    virtual int32_t ToSingle(float* pValue) = 0;
    virtual int32_t ToDouble(double* pValue) = 0;
    virtual int32_t ToFunction(IFunction** ppFunction) = 0;
    virtual int32_t ToStream(IStream** ppStream) = 0;

protected:
    ~IArgument() = default;
};

class IArray : public IUnknown {
public:
    virtual size_t GetCount() = 0;
    virtual int32_t GetAt(size_t index, IArgument** ppValue) = 0;
    virtual int32_t Clear() = 0;
    // Empties the array and reserves room for that many values.
    virtual int32_t Resize(size_t capacity) = 0;
    // Appends a copy of the value.
    virtual int32_t Insert(IArgument* pValue) = 0;
    // Moves every value, in order, to the end of pTarget; this array is left empty.
    virtual int32_t Move(IArray* pTarget) = 0;

protected:
    ~IArray() = default;
};

class IDictionary : public IUnknown {
public:
    virtual int32_t Clear() = 0;
    virtual int32_t Resize(size_t buckets) = 0;
    virtual int32_t Remove(const char* key) = 0;
    virtual int32_t Get(const char* key, IArgument** ppValue) = 0;
    // Stores the value itself (not a copy), taking a reference.
    virtual int32_t Set(const char* key, IArgument* pValue) = 0;

protected:
    ~IDictionary() = default;
};

class IFunction : public IUnknown {
public:
    // Arguments may be null (none); on success the return values are moved into pResults when
    // it is not null. MODULE_OK or MODULE_FAILED.
    virtual int32_t Call(IArray* pArguments, IArray* pResults) = 0;

protected:
    ~IFunction() = default;
};

// From IModuleInterface::CreateInstance(ID_ArgumentFactory). Every operation gives a new value.
class IArgumentFactory : public IUnknown {
public:
    virtual int32_t CreateNull(IArgument** ppValue) = 0;
    virtual int32_t CreateBoolean(IArgument** ppValue, bool value) = 0;
    virtual int32_t CreateString(IArgument** ppValue, const char* text, size_t length) = 0;
    virtual int32_t CreateStringZ(IArgument** ppValue, const char* text) = 0;
    virtual int32_t CreateObject(IArgument** ppValue, IBaseObject* pObject) = 0;
    virtual int32_t CreateVector2D(IArgument** ppValue, const float* pComponents) = 0;
    virtual int32_t CreateVector3D(IArgument** ppValue, const float* pComponents) = 0;
    virtual int32_t CreateVector4D(IArgument** ppValue, const float* pComponents) = 0;  // MODULE_NOT_SUPPORTED
    virtual int32_t CreateMatrix4x4(IArgument** ppValue, const float* pComponents) = 0;
    virtual int32_t CreateInt32(IArgument** ppValue, int32_t value) = 0;
    virtual int32_t CreateUInt32(IArgument** ppValue, uint32_t value) = 0;
    virtual int32_t CreateInt64(IArgument** ppValue, int64_t value) = 0;
    virtual int32_t CreateUInt64(IArgument** ppValue, uint64_t value) = 0;
    virtual int32_t CreateSingle(IArgument** ppValue, float value) = 0;
    virtual int32_t CreateDouble(IArgument** ppValue, double value) = 0;
    virtual int32_t CreateArray(IArgument** ppValue) = 0;
    virtual int32_t CreateDictionary(IArgument** ppValue) = 0;
    virtual int32_t CreateUndefined(IArgument** ppValue) = 0;
    // A function value scripts can call: each call runs the native with its own INativeState.
    virtual int32_t CreateFunction(IArgument** ppValue, IScripting* pScripting, ModuleNative native,
                                   void* pUser) = 0;

protected:
    ~IArgumentFactory() = default;
};

// An engine object (an instance scripts can hold).
class IBaseObject : public IUnknown {
public:
    virtual int32_t SetPrivate(void* pData) = 0;
    virtual void* GetPrivate() = 0;
    // MODULE_OK when the object's class is pClass or derives from it, MODULE_FALSE otherwise.
    virtual int32_t IsA(IReflectedClass* pClass) = 0;
    // One hook per object; MODULE_NOT_SUPPORTED when it already carries one.
    virtual int32_t AddDestructor(ModuleObjectDestructor destructor, void* pUser) = 0;
    virtual int32_t AssignClass(IReflectedClass* pClass) = 0;
    virtual int32_t GetReflectedClass(IReflectedClass** ppClass) = 0;

protected:
    ~IBaseObject() = default;
};

// A stream can be received and returned, but not read or written through this interface.
class IStream : public IUnknown {
protected:
    ~IStream() = default;
};

// The exports of a module.
typedef intptr_t (*RegisterModuleProc)(void* pNamespace, IModuleInterface* pInterface);
typedef void (*UnregisterModuleProc)(intptr_t registered);

#endif  // KESTRO_MODULE_H
