// A shared object that is not a module: it lacks RegisterModule.
#include "KestroModule.h"

KESTRO_MODULE_EXPORT int NotAModule() { return 1; }
