// Engine values to Squirrel values and back.
#include "SquirrelScripting/SqValues.h"
#include <cstdio>
#include <string>
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentKinds.h"
#include "Engine/ArgumentMap.h"
#include "Engine/Limits.h"
#include "Engine/ReflectionHelpers.h"
#include "SquirrelScripting/SqArgumentRef.h"
#include "SquirrelScripting/SqFunction.h"
#include "SquirrelScripting/SqObjects.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Ferrox3D;

namespace {

// Declared ahead because array and map conversion recurse through it.
sq::Value ToSquirrelValue(CSqScripting& scripting, const CArgument* pValue, int depth);

// Vectors and matrices go to Squirrel as new objects of the global Vec2, Vec3 and Matrix4x4 classes.
template <typename T>
sq::Value ValueObject(CSqScripting& scripting, ReflectedClass* pClass, const T& value) {
    // If the class is missing or its objects do not hold a T, no holder exists and the result is
    // null.
    CBaseObject* pObject = pClass ? Reflection::Construct(scripting.GetScripting(), pClass) : nullptr;
    auto* pHolder = dynamic_cast<CObjectValue<T>*>(pObject);
    sq::Value result;
    if (pHolder) {
        pHolder->m_Value = value;
        // ObjectValue ties the object to an instance that holds its own reference. Releasing the
        // construction reference below then leaves the instance as owner.
        result = scripting.ObjectValue(pObject);
    }
    if (pObject)
        pObject->Release();
    return result;
}

sq::Value ArrayValue(CSqScripting& scripting, const CArgumentArray* pArray, int depth) {
    sq::Value array = scripting.GetVM().NewArray(pArray->GetArrayCount());
    auto& items = array.As<sq::Array>()->items;
    // Each element is one level deeper. Past MAX_VALUE_DEPTH an element becomes null instead of
    // failing the whole array.
    for (size_t i = 0; i < pArray->GetArrayCount(); ++i)
        items[i] = ToSquirrelValue(scripting, pArray->GetAt(i), depth + 1);
    return array;
}

sq::Value MapValue(CSqScripting& scripting, const CArgumentMap* pMap, int depth) {
    sq::VM& vm = scripting.GetVM();
    sq::Value table = vm.NewTable(pMap->GetCount());
    for (const auto& entry : *pMap)
        sq::VM::RawSet(table, vm.MakeString(entry.first), ToSquirrelValue(scripting, entry.second, depth + 1));
    return table;
}

sq::Value ToSquirrelValue(CSqScripting& scripting, const CArgument* pValue, int depth) {
    // A missing value and one nested too deep both become Squirrel null.
    if (!pValue || depth > MAX_VALUE_DEPTH)
        return sq::Value();
    sq::VM& vm = scripting.GetVM();
    ReflectedNamespace* pGlobal = scripting.GetScripting()->GetGlobal();
    switch (pValue->GetType()) {
    case ARGUMENT_BOOLEAN: return sq::Value(pValue->ToBoolean());
    case ARGUMENT_STRING: {
        size_t length = 0;
        const char* text = pValue->ToString(&length);
        // The explicit length keeps embedded zero bytes.
        return vm.MakeString(std::string_view(text, length));
    }
    case ARGUMENT_INTEGER:
    // Both integer widths become 64-bit Squirrel integers.
    case ARGUMENT_LONGINTEGER: {
        int64_t number = 0;
        pValue->ToNumber(number);
        return sq::Value(number);
    }
    case ARGUMENT_FLOAT:
    case ARGUMENT_DOUBLE: {
        double number = 0;
        pValue->ToNumber(number);
        return sq::Value(number);
    }
    case ARGUMENT_OBJECT:
    // Conversion goes through SqObjects::Push, so the same object always gives the same instance.
    case ARGUMENT_NETOBJECT: return scripting.ObjectValue(pValue->ToObject());
    case ARGUMENT_VECTOR2D: {
        CVector2D vector;
        pValue->ToVector2D(vector);
        return ValueObject(scripting, pGlobal->GetVec2Class(), vector);
    }
    case ARGUMENT_VECTOR3D: {
        CVector3D vector;
        pValue->ToVector3D(vector);
        return ValueObject(scripting, pGlobal->GetVec3Class(), vector);
    }
    case ARGUMENT_MATRIX4X4: {
        CMatrix4x4 matrix;
        pValue->ToMatrix4x4(matrix);
        return ValueObject(scripting, pGlobal->GetMatrix4x4Class(), matrix);
    }
    case ARGUMENT_ARRAY: return ArrayValue(scripting, static_cast<const CArgumentArray*>(pValue), depth);
    case ARGUMENT_MAP: return MapValue(scripting, static_cast<const CArgumentMap*>(pValue), depth);
    case ARGUMENT_BYTES: {
        size_t length = 0;
        const uint8_t* data = pValue->ToBytes(length);
        // The bytes are copied into a new instance of the cached blob class.
        return sq::NewBlob(vm, scripting.GetBlobClass(),
                           std::string_view(reinterpret_cast<const char*>(data), length));
    }
    case ARGUMENT_FUNCTION: return SqFunctions::EngineFunction(scripting, pValue->ToFunction());
    // A value that came from Squirrel as a reference goes back as the same Squirrel value.
    case ARGUMENT_SQREF: return static_cast<const CArgumentSqRef*>(pValue)->Get(vm);
    default: return sq::Value();  // nil, undefined, other languages' values
    }
}

CArgument* ToArgumentValue(CSqScripting& scripting, const sq::Value& value, int depth);

CArgument* ArrayArgument(CSqScripting& scripting, const sq::Value& value, int depth) {
    const auto& items = value.As<sq::Array>()->items;
    auto* pArray = new CArgumentArray(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        CArgument* element = ToArgumentValue(scripting, items[i], depth + 1);
        // A too-deep element fails the whole array. The partial array is released and null is
        // returned, which AddArguments reports as an error.
        if (!element) {
            pArray->Release();
            return nullptr;
        }
        pArray->AddAndOwn(element);
    }
    return pArray;
}

// Instances of engine classes become their objects' values, blobs byte strings. Other instances stay
// references, which cannot go on the wire: a script that sends one gets an error, not a silent null.
CArgument* InstanceArgument(CSqScripting& scripting, const sq::Value& value) {
    bool isBinding;
    CBaseObject* pObject = SqObjects::Get(scripting, value, &isBinding);
    if (isBinding) {
        // A bound instance whose object is gone, or whose object yields no value, becomes nil.
        CArgument* pValue = pObject ? Reflection::ToArgument(pObject, scripting.GetScripting()) : nullptr;
        return pValue ? pValue : new CArgument(ARGUMENT_NIL);
    }
    std::string_view bytes;
    if (sq::BlobBytes(scripting.GetVM(), value, bytes))
        return new CArgumentBytes(bytes.data(), bytes.size());
    return new CArgumentSqRef(tSquirrelStrongReference(scripting.GetVMHandle(), value));
}

CArgument* ToArgumentValue(CSqScripting& scripting, const sq::Value& value, int depth) {
    // Tables and other containers stay references, so only arrays recurse and only array nesting
    // can pass this limit.
    if (depth > MAX_VALUE_DEPTH)
        return nullptr;
    switch (value.type()) {
    case sq::Type::Null: return new CArgument(ARGUMENT_NIL);
    case sq::Type::Bool: return new CArgumentBoolean(value.AsBool());
    case sq::Type::Integer: {
        int64_t number = value.AsInt();
        // Example: 5 becomes a 32-bit integer, while 3000000000 lies outside the int32 range and
        // becomes a long integer.
        if (number >= INT32_MIN && number <= INT32_MAX)
            return new CArgumentInteger(static_cast<int32_t>(number));
        return new CArgumentLongInteger(number);
    }
    case sq::Type::Float: return new CArgumentFloat(value.AsFloat());
    case sq::Type::String: {
        std::string_view text = value.As<sq::String>()->View();
        return new CArgumentString(text.data(), text.size());
    }
    case sq::Type::Array: return ArrayArgument(scripting, value, depth);
    case sq::Type::Closure: {
        CSqFunction* pFunction = SqFunctions::MakeFunction(scripting, value);
        auto* pValue = new CArgumentFunction(pFunction);
        // The reference that MakeFunction returned is given up once the function is wrapped.
        pFunction->Release();
        return pValue;
    }
    case sq::Type::Instance: return InstanceArgument(scripting, value);
    // Squirrel user pointers become undefined engine values.
    case sq::Type::UserPointer: return new CArgument(ARGUMENT_UNDEFINED);
    default:  // tables, classes, native closures, generators, threads, weak references
        return new CArgumentSqRef(tSquirrelStrongReference(scripting.GetVMHandle(), value));
    }
}

}  // namespace

namespace SqValues {

sq::Value ToSquirrel(CSqScripting& scripting, const CArgument* pValue) { return ToSquirrelValue(scripting, pValue, 0); }

CArgument* ToArgument(CSqScripting& scripting, const sq::Value& value) { return ToArgumentValue(scripting, value, 0); }

bool AddArguments(CSqScripting& scripting, int first, CArgumentArray* pTarget, char* pError, size_t errorSize) {
    sq::VM& vm = scripting.GetVM();
    // Slots first through Top are converted, inclusive. Example: with first 2, slot 4 is reported
    // as argument 3.
    for (int i = first; i <= vm.Top(); ++i) {
        CArgument* pValue = ToArgumentValue(scripting, vm.At(i), 0);
        if (!pValue) {
            snprintf(pError, errorSize, "Argument %d nests arrays deeper than %d levels", i - first + 1,
                     MAX_VALUE_DEPTH);
            return false;
        }
        pTarget->AddAndOwn(pValue);
    }
    return true;
}

}  // namespace SqValues
