// Registration of the generic script library, in the order the documentation lists it.
#include "Scripting/Library/ScriptLibrary.h"
#include "Engine/Scripting.h"

namespace Ferrox3D {

void RegisterLibraryFunctions(CScripting& scripting) {
    ReflectedNamespace* pGlobal = scripting.GetGlobal();
    RegisterGlobalHelpers(pGlobal);
    RegisterPlatformNamespaces(pGlobal);
    scripting.RegisterReflectionFunctions();
    RegisterStreamClass(pGlobal);
    RegisterTextReaderClass(scripting);
    RegisterMatrixClass(pGlobal);
    RegisterVectorClasses(pGlobal);
}

}  // namespace Ferrox3D
