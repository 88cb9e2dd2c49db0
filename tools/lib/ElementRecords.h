// The test client's readers of element create and sync data, by type mask and game.
#pragma once
#include "ElementMirror.h"

namespace TestClient {

bool ReadCommonCreate(Ferrox3D::CBinaryReader& in, tMirroredElement& e);
bool ReadTypeCreate(Ferrox3D::CBinaryReader& in, tMirroredElement& e);
bool ReadTypeSync(Ferrox3D::CBinaryReader& in, tMirroredElement& e, int game);

}  // namespace TestClient
