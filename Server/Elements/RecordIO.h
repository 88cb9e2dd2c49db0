// Readers and writers of the vectors and matrices in element records.
#pragma once
#include "Engine/BinaryIO.h"
#include "Engine/Vector.h"

namespace Ferrox3D {

// Three floats in x, y, z order, stopping at the first failed write; ReadVector takes them back in
// the same order.
inline bool WriteVector(CBinaryWriter& writer, const CVector3D& v) {
    return writer.WriteFloat(v.x) && writer.WriteFloat(v.y) && writer.WriteFloat(v.z);
}
inline bool ReadVector(CBinaryReader& reader, CVector3D& v) {
    return reader.ReadFloat(v.x) && reader.ReadFloat(v.y) && reader.ReadFloat(v.z);
}
// The sixteen floats go out in the order Data() lays them out; a failed write stops the loop
// partway.
inline bool WriteMatrix(Stream* pStream, const CMatrix4x4& m) {
    CBinaryWriter writer(pStream);
    for (int i = 0; i < 16; ++i)
        if (!writer.WriteFloat(m.Data()[i]))
            return false;
    return true;
}
// Reads straight into m, so a short stream leaves it partly overwritten; the vehicle sync reader
// therefore passes a local matrix and checks it before storing.
inline bool ReadMatrix(Stream* pStream, CMatrix4x4& m) {
    CBinaryReader reader(pStream);
    for (int i = 0; i < 16; ++i)
        if (!reader.ReadFloat(m.Data()[i]))
            return false;
    return true;
}

}  // namespace Ferrox3D
