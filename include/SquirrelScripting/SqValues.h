// Conversion of script values between Squirrel and the engine, both ways.
#pragma once
#include <cstddef>
#include "Squirrel/SqVM.h"

namespace Ferrox3D {
class CArgument;
class CArgumentArray;
}  // namespace Ferrox3D

class CSqScripting;

namespace SqValues {

// The Squirrel form of a value (null for kinds Squirrel has no form of).
sq::Value ToSquirrel(CSqScripting& scripting, const Ferrox3D::CArgument* pValue);
// A new engine value (count 1); null when arrays nest deeper than the limit.
Ferrox3D::CArgument* ToArgument(CSqScripting& scripting, const sq::Value& value);
// Converts the stack values first..Top() and appends them; false with the text in pError when one fails.
bool AddArguments(CSqScripting& scripting, int first, Ferrox3D::CArgumentArray* pTarget, char* pError,
                  size_t errorSize);

}  // namespace SqValues
