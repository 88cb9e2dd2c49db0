// Reading helpers of the configuration key table.
#include "Server/Config/ConfigKey.h"
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include "Engine/Log.h"

// Text that does not start with a number reads as 0; characters after the number are ignored.
float ReadConfigFloat(const char* text) { return strtof(text, nullptr); }

// A linear, case-insensitive scan, so with duplicate words in a table only the first index is ever
// returned.
int FindConfigWord(const tConfigWords& words, const char* text) {
    for (int i = 0; i < words.m_Count; ++i)
        if (strcasecmp(text, words.m_pWords[i]) == 0)
            return i;
    return -1;
}

void ReadConfigVersion(const char* text, int (&parts)[4]) {
    // sscanf stops at the first part that fails to match and leaves the later parts alone, e.g.
    // "1.2" over {3,4,5,6} gives {1,2,5,6}.
    sscanf(text, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
}

void LogConfigError(const char* message) { Ferrox3D::LogError("%s", message); }

// For example, a null default gives "none", "" gives "empty", "30" with bare gives 30, and "x"
// without it gives `x`.
std::string DocumentConfigDefault(const char* defaultText, bool bare) {
    if (!defaultText)
        return "none";
    if (!*defaultText)
        return "empty";
    return bare ? std::string(defaultText) : "`" + std::string(defaultText) + "`";
}
