// The configuration key table: one row per key of server.xml (name, default, parser, field, check),
// in the order the parse reads them; the parse, its defaults and the README's key table follow it.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>
#include "Server/Config/ServerConfiguration.h"

// The words a word key accepts; a word's index is its value.
struct tConfigWords {
    const char* const* m_pWords;
    int m_Count;
    const char* m_Error;  // logged for any other word, which then takes the default
};

// Reading helpers of the parsers below.
float ReadConfigFloat(const char* text);  // the C library's string-to-float conversion
int FindConfigWord(const tConfigWords& words, const char* text);  // the word's index, or -1
void ReadConfigVersion(const char* text, int (&parts)[4]);        // only the parts present
void LogConfigError(const char* message);
std::string DocumentConfigDefault(const char* defaultText, bool bare);

template <class TServer>
struct tConfigKey {
    using tField = std::variant<std::monostate, bool TServer::*, int TServer::*, uint16_t TServer::*,
                                float TServer::*, std::string TServer::*, int (TServer::*)[4]>;
    // Reads the key into the field; false ends the parse.
    using tParse = bool (*)(TServer& server, const tConfigKey& key, const CServerConfiguration& config);
    // Runs after the value is stored (or alone, for a step between keys); false ends the parse and
    // has logged why.
    using tCheck = bool (*)(TServer& server, const CServerConfiguration& config);
    using tWhen = bool (*)(const TServer& server);

    const char* m_Name = nullptr;     // null: a step of the parse, not a key
    const char* m_Default = nullptr;  // in the file's own syntax; null: none
    tParse m_Parse = nullptr;
    tField m_Field;
    tCheck m_Check = nullptr;
    tWhen m_When = nullptr;                  // read only when this holds
    const tConfigWords* m_pWords = nullptr;  // word keys only
};

namespace ConfigParsers {

template <class S>
bool Bool(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    bool fallback = std::string(key.m_Default) == "true" || std::string(key.m_Default) == "1";
    server.*std::get<bool S::*>(key.m_Field) = config.GetBoolValue(key.m_Name, fallback);
    return true;
}

template <class S>
bool Int(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    server.*std::get<int S::*>(key.m_Field) = config.GetIntValue(key.m_Name, ReadConfigInteger(key.m_Default));
    return true;
}

template <class S>
bool UInt16(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    auto fallback = static_cast<uint16_t>(ReadConfigInteger(key.m_Default));
    server.*std::get<uint16_t S::*>(key.m_Field) = config.GetUInt16Value(key.m_Name, fallback);
    return true;
}

template <class S>
bool Float(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    server.*std::get<float S::*>(key.m_Field) = config.GetFloatValue(key.m_Name, ReadConfigFloat(key.m_Default));
    return true;
}

// Kept to CONFIG_SHORT_TEXT_MAX characters.
template <class S>
bool ShortText(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    server.*std::get<std::string S::*>(key.m_Field) = config.GetShortText(key.m_Name, key.m_Default);
    return true;
}

template <class S>
bool Text(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    server.*std::get<std::string S::*>(key.m_Field) = config.GetTextValue(key.m_Name, key.m_Default);
    return true;
}

// Case-insensitive; an unknown word logs the key's error and takes the default.
template <class S>
bool Word(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    int fallback = FindConfigWord(*key.m_pWords, key.m_Default);
    const std::string* pText = config.GetText(key.m_Name);
    int value = pText ? FindConfigWord(*key.m_pWords, pText->c_str()) : fallback;
    if (value < 0) {
        LogConfigError(key.m_pWords->m_Error);
        value = fallback;
    }
    server.*std::get<int S::*>(key.m_Field) = value;
    return true;
}

// "%d.%d.%d.%d"; parts missing from the text keep the default's.
template <class S>
bool Version(S& server, const tConfigKey<S>& key, const CServerConfiguration& config) {
    int (&parts)[4] = server.*std::get<int (S::*)[4]>(key.m_Field);
    ReadConfigVersion(key.m_Default, parts);
    if (const std::string* pText = config.GetText(key.m_Name))
        ReadConfigVersion(pText->c_str(), parts);
    return true;
}

}  // namespace ConfigParsers

// Runs the rows in order; false at the first parser or check that fails.
template <class S>
bool ReadConfigKeys(S& server, const CServerConfiguration& config, const std::vector<tConfigKey<S>>& keys) {
    for (const tConfigKey<S>& key : keys) {
        if (key.m_When && !key.m_When(server))
            continue;
        if (key.m_Parse && !key.m_Parse(server, key, config))
            return false;
        if (key.m_Check && !key.m_Check(server, config))
            return false;
    }
    return true;
}

// A key's name and its default as the README's key table writes it: "none" without a default,
// "empty" for empty text, numbers and booleans bare, other text in backticks.
struct tConfigKeyDoc {
    std::string m_Name;
    std::string m_Default;
};

template <class S>
std::vector<tConfigKeyDoc> DocumentConfigKeys(const std::vector<tConfigKey<S>>& keys) {
    using namespace ConfigParsers;
    std::vector<tConfigKeyDoc> docs;
    for (const tConfigKey<S>& key : keys) {
        if (!key.m_Name)
            continue;
        bool bare = key.m_Parse == &Bool<S> || key.m_Parse == &Int<S> || key.m_Parse == &UInt16<S> ||
                    key.m_Parse == &Float<S>;
        docs.push_back({key.m_Name, DocumentConfigDefault(key.m_Default, bare)});
    }
    return docs;
}
