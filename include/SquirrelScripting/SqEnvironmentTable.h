// The root table of a resource environment: the library subset, the defines and the script API.
#pragma once
#include "Squirrel/SqVM.h"

class CSqScripting;

namespace SqEnvironmentTable {

// A new root table: copies of the listed slots of the shared root table, every define as an
// integer, and the global namespace.
sq::Value Build(CSqScripting& scripting);

}  // namespace SqEnvironmentTable
