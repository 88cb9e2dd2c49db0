// The generic script library every resource sees, in every language: vectors, matrices, streams,
// text readers, XML documents, colour and polygon helpers, platform information and constants.
#pragma once

namespace Ferrox3D {

class CDefineHandlers;
class CScripting;
class ReflectedNamespace;

// toColour, collectAllGarbage and inPoly; the "sdl" and "platform" namespaces; the reflection
// functions; the classes Stream, TextReader, Matrix4x4, Vec2 and Vec3 (in that order).
void RegisterLibraryFunctions(CScripting& scripting);
// The classes XmlElement and XmlDocument.
void RegisterXmlClasses(CScripting& scripting);
// Key states, scan codes, key codes, key modifiers, seek origins, log types and colours.
void DefineLibraryConstants(CDefineHandlers& defines);

// The pieces, one per file.
void RegisterGlobalHelpers(ReflectedNamespace* pGlobal);
void RegisterPlatformNamespaces(ReflectedNamespace* pGlobal);
void RegisterStreamClass(ReflectedNamespace* pGlobal);
void RegisterTextReaderClass(CScripting& scripting);
void RegisterMatrixClass(ReflectedNamespace* pGlobal);
void RegisterVectorClasses(ReflectedNamespace* pGlobal);

}  // namespace Ferrox3D
