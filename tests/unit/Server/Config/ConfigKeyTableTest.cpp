// The README's key table lists exactly the keys the parse reads, in its order, with its defaults.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "Server/UrboServer.h"

namespace {

// A key as the README table gives it: the name with its backquotes stripped, and the raw text of
// the default cell.
struct tReadmeKey {
    std::string name;
    std::string defaultText;
};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    // Only spaces are trimmed; a string of nothing but spaces becomes empty.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    // The leading '|' is dropped before splitting. Because the row's closing '|' is followed by
    // nothing, no empty last cell appears: "| `a` | 1 |" gives "`a`" and "1".
    std::stringstream stream(row.substr(1));
    std::string cell;
    while (std::getline(stream, cell, '|'))
        cells.push_back(Trim(cell));
    return cells;
}

// Rows of the table under "## Configuration: server.xml"; a row may name several keys.
std::vector<tReadmeKey> ReadmeKeys() {
    std::ifstream file(std::string(KESTRO_TEST_DATA) + "/../../README.md");
    std::vector<tReadmeKey> keys;
    std::string line;
    bool inSection = false;
    while (std::getline(file, line)) {
        // Every "## " heading resets the flag, so only rows under exactly this heading are read.
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## Configuration: server.xml";
        // Only rows starting "| `" count, which skips the header row and the separator row.
        if (!inSection || line.rfind("| `", 0) != 0)
            continue;
        std::vector<std::string> cells = Cells(line);
        std::stringstream names(cells.at(0));
        std::string name;
        // A first cell of "`port`, `httpport`" gives the keys port and httpport, each trimmed with
        // its first and last characters, the backquotes, cut off.
        while (std::getline(names, name, ','))
            keys.push_back({Trim(name).substr(1, Trim(name).size() - 2), cells.at(1)});
    }
    return keys;
}

}  // namespace

TEST(ConfigKeyTable, ReadmeListsEveryKeyWithItsDefault) {
    // The engine's keys come first, then the game's keys, and the README must list them in that
    // same combined order.
    std::vector<tConfigKeyDoc> table = DocumentConfigKeys(CBaseServer::ConfigKeys());
    for (const tConfigKeyDoc& doc : DocumentConfigKeys(CUrboServer::GameConfigKeys()))
        table.push_back(doc);
    std::vector<tReadmeKey> readme = ReadmeKeys();
    ASSERT_FALSE(readme.empty()) << "README key table not found";
    // The loop runs to the longer of the two lists, filling the shorter with "(none)". Unless both
    // entries are "(none)", this makes the ASSERT fail before the index goes out of range below.
    for (size_t i = 0; i < std::max(table.size(), readme.size()); ++i) {
        std::string inTable = i < table.size() ? table[i].m_Name : "(none)";
        std::string inReadme = i < readme.size() ? readme[i].name : "(none)";
        ASSERT_EQ(inReadme, inTable) << "key " << i << " of the README table";
        // A default the README qualifies ("1 (game D: 2)") starts with the table's.
        const std::string& text = readme[i].defaultText;
        const std::string& expected = table[i].m_Default;
        // The README's cell must equal the parse's default, or start with it followed by " (".
        EXPECT_TRUE(text == expected || text.rfind(expected + " (", 0) == 0)
            << inTable << ": README says " << text << ", the parse uses " << expected;
    }
}

TEST(ConfigKeyTable, DefaultsAreWrittenAsTheReadmeWritesThem) {
    struct Case {
        const char* defaultText;
        bool bare;
        const char* documented;
    };
    const Case cases[] = {
        {nullptr, false, "none"}, {"", false, "empty"}, {"", true, "empty"},
        {"22000", true, "22000"}, {"urbo:a", false, "`urbo:a`"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentConfigDefault(c.defaultText, c.bare), c.documented);
}
