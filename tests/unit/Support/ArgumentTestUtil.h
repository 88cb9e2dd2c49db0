// Helpers for script value tests: owned values, byte dumps and deep comparison.
#pragma once
#include <cstring>
#include <vector>
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"
#include "Engine/Stream.h"

using Bytes = std::vector<uint8_t>;

// Wraps a newly created value in a Strong through Adopt, with T defaulting to the base argument
// type.
template <typename T = Ferrox3D::CArgument>
Ferrox3D::Strong<T> Own(T* p) {
    return Ferrox3D::Strong<T>::Adopt(p);
}

// Serialises the value into a growable stream and returns its bytes. pOk, when given, receives
// Write's result. The bytes are returned even when Write fails.
inline Bytes WireBytes(const Ferrox3D::CArgument& value, bool* pOk = nullptr) {
    Ferrox3D::CUnlimitedStream stream;
    bool ok = value.Write(&stream);
    if (pOk)
        *pOk = ok;
    return Bytes(stream.GetData(), stream.GetData() + stream.GetLength());
}

// Same kind and payload, containers compared element by element (maps by key).
inline bool SameValue(const Ferrox3D::CArgument* a, const Ferrox3D::CArgument* b) {
    using namespace Ferrox3D;
    // A null on either side is never equal, even when both are null, and different types differ at
    // once.
    if (!a || !b || a->GetType() != b->GetType())
        return false;
    // Arrays must have the same count and be equal element by element in the same order.
    if (a->IsArray()) {
        auto *x = static_cast<const CArgumentArray*>(a), *y = static_cast<const CArgumentArray*>(b);
        if (x->GetArrayCount() != y->GetArrayCount())
            return false;
        for (size_t i = 0; i < x->GetArrayCount(); ++i)
            if (!SameValue(x->GetAt(i), y->GetAt(i)))
                return false;
        return true;
    }
    // Maps must have the same count, and every key of a must map to an equal value in b. A key
    // missing from b fails through the null check above.
    if (a->IsMap()) {
        auto *x = static_cast<const CArgumentMap*>(a), *y = static_cast<const CArgumentMap*>(b);
        if (x->GetCount() != y->GetCount())
            return false;
        for (const auto& entry : *x)
            if (!SameValue(entry.second, y->Get(entry.first)))
                return false;
        return true;
    }
    // Objects and functions are equal only when they refer to the same target, not when their
    // contents match.
    if (a->IsObject())
        return a->ToObject() == b->ToObject();
    if (a->IsFunction())
        return a->ToFunction() == b->ToFunction();
    // Any other value compares by its serialised bytes.
    return WireBytes(*a) == WireBytes(*b);
}
