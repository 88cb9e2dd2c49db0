// The define registry's header reading.
#include "Engine/DefineHandlers.h"
#include "Engine/SourceCodeParser.h"

namespace Ferrox3D {

bool CDefineHandlers::Process(Stream* pStream, const char* fileName) {
    CSourceCodeParser parser;
    return parser.Assemble(pStream, fileName, *this);
}

}  // namespace Ferrox3D
