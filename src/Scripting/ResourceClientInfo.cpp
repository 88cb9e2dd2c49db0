// CResource::WriteClientInfo: the resource as a joining client learns of it.
#include "Engine/BinaryIO.h"
#include "Scripting/Resource.h"

namespace Ferrox3D {

void CResource::WriteClientInfo(Stream* pStream) const {
    CBinaryWriter writer(pStream);
    writer.WriteString(m_Name);
    writer.WriteUInt32(static_cast<uint32_t>(m_ClientScripts.size()));
    for (const tResourceScript& script : m_ClientScripts) {
        writer.WriteUInt8(static_cast<uint8_t>(script.m_Kind));
        writer.WriteString(script.m_Path);
        // A script whose read failed keeps its entry with no bytes: the size says what follows.
        writer.WriteUInt32(static_cast<uint32_t>(script.m_Bytes.size()));
        writer.WriteBytes(script.m_Bytes.data(), script.m_Bytes.size());
    }
    writer.WriteUInt32(static_cast<uint32_t>(m_ClientFiles.size()));
    for (const tClientFile& file : m_ClientFiles) {
        writer.WriteString(file.m_Name);
        writer.WriteString(file.m_HashName);
        writer.WriteUInt32(static_cast<uint32_t>(file.m_Size));
        writer.WriteUInt32(file.m_Checksum);
    }
}

}  // namespace Ferrox3D
