// Configuration document: XML to a two-level element tree, typed key reading.
#include "Server/Config/ServerConfiguration.h"
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include "Engine/ElementChunk.h"
#include "Engine/Limits.h"

namespace {

// Keys and the entries of list keys are all the parse reads; deeper levels are not copied.
tConfigElement ConvertElement(const Ferrox3D::CElementChunk& source, int depth) {
    // Depth 0 is the root, depth 1 its keys and depth 2 the entries of list keys; children are
    // copied only below depth 2, so an entry keeps its text and attributes but no children.
    tConfigElement element;
    element.name = source.GetName();
    element.text = source.GetText();
    // Empty text counts as no text, so GetText gives null and readers take their default even when
    // the key is present.
    element.hasText = !element.text.empty();
    // Attributes whose value lookup gives null are dropped, not stored as empty.
    for (const auto& attribute : source.GetAttributes())
        if (const char* value = source.Attribute(attribute.first.c_str()))
            element.attributes.emplace_back(attribute.first, value);
    if (depth < 2) {
        for (size_t i = 0; i < source.GetChildCount(); ++i) {
            const Ferrox3D::CChunk* pChild = source.GetChild(i);
            // Only element chunks become children; children of any other chunk type are skipped.
            if (pChild->GetTypeId() == Ferrox3D::CHUNK_ELEMENT)
                element.children.push_back(ConvertElement(static_cast<const Ferrox3D::CElementChunk&>(*pChild), depth + 1));
        }
    }
    return element;
}

// Keys, list items and repeated names are all matched without regard to case.
bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

// Unlike keys, attribute names match exactly; the first attribute with the name wins.
const std::string* tConfigElement::GetAttribute(const char* attributeName) const {
    for (const auto& attribute : attributes)
        if (attribute.first == attributeName)
            return &attribute.second;
    return nullptr;
}

// Base 10 only: "08" reads as 8, "0x10" as 0 and "12abc" as 12.
int ReadConfigInteger(const std::string& text) {
    return static_cast<int>(strtol(text.c_str(), nullptr, 10));
}

// A file that cannot be opened and one that fails while being read both give LOAD_MISSING; the
// whole file is read in 4096-byte pieces before any parsing.
CServerConfiguration::eLoadResult CServerConfiguration::LoadFile(const char* path) {
    FILE* pFile = fopen(path, "rb");
    if (!pFile)
        return LOAD_MISSING;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        text.append(buffer, got);
    // The error flag is taken before fclose, after which the stream can no longer be asked.
    bool readError = ferror(pFile) != 0;
    fclose(pFile);
    if (readError)
        return LOAD_MISSING;
    return Parse(text) ? LOAD_OK : LOAD_MALFORMED;
}

bool CServerConfiguration::Parse(const std::string& text) {
    std::unique_ptr<Ferrox3D::CElementChunk> pRoot = Ferrox3D::CElementChunk::LoadFromText(text.data(), text.size());
    // When the text does not parse, m_Root keeps whatever an earlier parse left in it.
    if (!pRoot)
        return false;
    m_Root = ConvertElement(*pRoot, 0);
    return true;
}

// Only direct children of the root are searched; the pointer points into m_Root and stays valid
// until the next successful Parse.
const tConfigElement* CServerConfiguration::FindKey(const char* key) const {
    for (const tConfigElement& child : m_Root.children)
        if (SameName(child.name, key))
            return &child;
    return nullptr;
}

const std::string* CServerConfiguration::GetText(const char* key) const {
    const tConfigElement* pKey = FindKey(key);
    return pKey && pKey->hasText ? &pKey->text : nullptr;
}

bool CServerConfiguration::GetBoolValue(const char* key, bool defaultValue) const {
    const std::string* pText = GetText(key);
    if (!pText)
        return defaultValue;
    // The comparison is exact and case-sensitive: "True" or " 1" falls through to the default.
    if (*pText == "true" || *pText == "1")
        return true;
    if (*pText == "false" || *pText == "0")
        return false;
    return defaultValue;
}

int CServerConfiguration::GetIntValue(const char* key, int defaultValue) const {
    const std::string* pText = GetText(key);
    return pText ? ReadConfigInteger(*pText) : defaultValue;
}

uint16_t CServerConfiguration::GetUInt16Value(const char* key, uint16_t defaultValue) const {
    // The int is cut to 16 bits: text "70000" gives 4464 and "-1" gives 65535.
    return static_cast<uint16_t>(GetIntValue(key, defaultValue));
}

float CServerConfiguration::GetFloatValue(const char* key, float defaultValue) const {
    const std::string* pText = GetText(key);
    return pText ? strtof(pText->c_str(), nullptr) : defaultValue;
}

std::string CServerConfiguration::GetTextValue(const char* key, const char* defaultValue) const {
    const std::string* pText = GetText(key);
    return pText ? *pText : std::string(defaultValue);
}

std::string CServerConfiguration::GetShortText(const char* key, const char* defaultValue) const {
    // The default is cut to the same length as text read from the file.
    return GetTextValue(key, defaultValue).substr(0, Ferrox3D::CONFIG_SHORT_TEXT_MAX);
}

std::vector<const tConfigElement*> CServerConfiguration::GetListEntries(const char* listKey,
                                                                        const char* itemName) const {
    std::vector<const tConfigElement*> entries;
    const tConfigElement* pList = FindKey(listKey);
    if (!pList)
        return entries;
    // Children before the first one named itemName are skipped; from it on, every child is taken
    // whatever its name, e.g. a, item, b, item gives item, b, item.
    bool started = false;
    for (const tConfigElement& child : pList->children) {
        started = started || SameName(child.name, itemName);
        if (started)
            entries.push_back(&child);
    }
    return entries;
}

// Unlike FindKey, this keeps every match in document order, not only the first.
std::vector<const tConfigElement*> CServerConfiguration::GetRepeated(const char* name) const {
    std::vector<const tConfigElement*> found;
    for (const tConfigElement& child : m_Root.children)
        if (SameName(child.name, name))
            found.push_back(&child);
    return found;
}
