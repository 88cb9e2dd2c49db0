// The state of one wire-value read: how many more values it may make, and why it stopped.
#pragma once
#include <cstddef>
#include <string>
#include "Engine/Limits.h"

namespace Ferrox3D {

// Readers of untrusted values report why they refused here instead of logging, so the caller
// decides whether (and against whose budget) the reason is logged.
class CWireRead {
public:
    explicit CWireRead(size_t maxValues = MAX_WIRE_VALUES) : m_Limit(maxValues), m_ValuesLeft(maxValues) {}

    // Whether a container of `count` values can still fit; false with the reason when it cannot.
    // Checked before the container reserves memory.
    bool CanHold(size_t count);
    // Counts one value made by the read; false with the reason when the read has made its limit.
    bool Take();
    // Keeps the first reason a read gives for failing and returns false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& GetFailure() const { return m_Failure; }
    size_t GetValuesLeft() const { return m_ValuesLeft; }

private:
    size_t m_Limit;
    size_t m_ValuesLeft;
    std::string m_Failure;
};

}  // namespace Ferrox3D
