// The budget and failure reason of one wire-value read.
#include "Engine/WireRead.h"
#include <cstdarg>
#include <cstdio>

namespace Ferrox3D {

bool CWireRead::CanHold(size_t count) {
    if (count <= m_ValuesLeft)
        return true;
    // The message reports m_Limit, the whole budget, not the count that was asked for.
    return Fail("CArgument::Read - more than %zu values in one message", m_Limit);
}

bool CWireRead::Take() {
    if (!CanHold(1))
        return false;
    --m_ValuesLeft;
    return true;
}

bool CWireRead::Fail(const char* format, ...) {
    // Only the first failure is kept; later calls still return false but leave that message alone.
    if (!m_Failure.empty())
        return false;
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    m_Failure = buffer;
    return false;
}

}  // namespace Ferrox3D
