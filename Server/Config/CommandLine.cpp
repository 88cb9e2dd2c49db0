// Command-line parse: case-insensitive options, checked numeric values.
#include "Server/Config/CommandLine.h"
#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include "Engine/Limits.h"
#include "Engine/Log.h"

using namespace Ferrox3D;

namespace {

// A whole base-10 number within [minimum, maximum], nothing else.
bool ParseInteger(const std::string& text, long minimum, long maximum, long& value) {
    // An empty string is rejected outright, because strtol would read it as 0 with end already at
    // the terminator.
    if (text.empty())
        return false;
    char* end = nullptr;
    // errno is reset so that a range error comes from this call alone.
    errno = 0;
    long parsed = strtol(text.c_str(), &end, 10);
    // The end test rejects trailing text, so "12abc" fails. strtol still accepts leading spaces
    // and a sign, so " +42" parses as 42, while "70000" fails the port range.
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

std::optional<uint16_t> ParsePort(const char* option, const std::string& text) {
    long value;
    // A bad value yields nullopt, and ApplyCommandLine treats that the same as an absent option.
    if (!ParseInteger(text, 0, 65535, value)) {
        LogWarn("Ignoring %s '%s': not a port number from 0 to 65535", option, text.c_str());
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

std::optional<int> ParseMaxPlayers(const std::string& text) {
    long value;
    // Zero is allowed here. The upper bound of 1000000000 fits in int, so the final cast cannot
    // overflow.
    if (!ParseInteger(text, 0, 1000000000, value)) {
        LogWarn("Ignoring -maxplayers '%s': not a player count", text.c_str());
        return std::nullopt;
    }
    // Above the usable slots, the value is lowered rather than rejected. For example, if the limit
    // were 255, then 300 would become 255.
    if (value > MaxUsablePlayers()) {
        LogWarn("-maxplayers %ld is more than the %d client slots; using %d", value, MaxUsablePlayers(),
                MaxUsablePlayers());
        value = MaxUsablePlayers();
    }
    return static_cast<int>(value);
}

// A null option never matches, so a row without an alias is found only by its name.
bool Is(const std::string& arg, const char* option) { return option && strcasecmp(arg.c_str(), option) == 0; }

using tValue = const std::string&;

// A null value label marks a flag that takes no argument. A value option consumes the next
// argument, and -bindip is cut to CONFIG_SHORT_TEXT_MAX characters.
const tCommandLineOption OPTIONS[] = {
    {"-config", nullptr, "path", "configuration file (default server.xml in the working folder)",
     [](tCommandLine& line, tValue value) { line.configPath = value; }},
    {"-noinput", nullptr, nullptr, "do not read console commands from standard input",
     [](tCommandLine& line, tValue) { line.noInput = true; }},
    {"-dumpdoc", nullptr, nullptr, "after start-up, run the console command /dumpdoc",
     [](tCommandLine& line, tValue) { line.dumpDoc = true; }},
    {"-multithreaded", nullptr, nullptr, "service the network on its own thread",
     [](tCommandLine& line, tValue) { line.multithreaded = true; }},
    {"-disablemultithreaded", nullptr, nullptr, "service the network on the main thread",
     [](tCommandLine& line, tValue) { line.multithreaded = false; }},
    {"-port", nullptr, "0-65535", "UDP game port",
     [](tCommandLine& line, tValue value) { line.port = ParsePort("-port", value); }},
    {"-httpport", nullptr, "0-65535", "HTTP port",
     [](tCommandLine& line, tValue value) { line.httpPort = ParsePort("-httpport", value); }},
    {"-rconport", nullptr, "0-65535", "remote console port",
     [](tCommandLine& line, tValue value) { line.rconPort = ParsePort("-rconport", value); }},
    {"-maxplayers", nullptr, "number", "player limit",
     [](tCommandLine& line, tValue value) { line.maxPlayers = ParseMaxPlayers(value); }},
    {"-bindip", nullptr, "address", "local address to bind",
     [](tCommandLine& line, tValue value) { line.bindIP = value.substr(0, CONFIG_SHORT_TEXT_MAX); }},
    {"-help", "--help", nullptr, "print these options and exit", [](tCommandLine& line, tValue) { line.help = true; }},
    {"-version", "--version", nullptr, "print the versions of the server and its libraries and exit",
     [](tCommandLine& line, tValue) { line.version = true; }},
};

// The first row matching by name or alias wins, in table order.
const tCommandLineOption* FindOption(const std::string& arg) {
    for (const tCommandLineOption& option : OPTIONS)
        if (Is(arg, option.m_Name) || Is(arg, option.m_Alias))
            return &option;
    return nullptr;
}

}  // namespace

std::vector<tCommandLineOption> CommandLineOptions() { return {std::begin(OPTIONS), std::end(OPTIONS)}; }

std::string UsageText() {
    std::string text = "Usage: kestro-server [options]\n"
                       "Options match without regard to case; the values override server.xml.\n";
    // snprintf truncates any row longer than the buffer, so text past 255 characters is lost.
    char line[256];
    for (const tCommandLineOption& option : OPTIONS) {
        std::string names = option.m_Alias ? std::string(option.m_Name) + ", " + option.m_Alias : option.m_Name;
        snprintf(line, sizeof(line), "  %-22s %-8s %s\n", names.c_str(), option.m_Value ? option.m_Value : "",
                 option.m_Effect);
        text += line;
    }
    return text;
}

// The console holds slot CONSOLE_CLIENT_SLOT, so slots below it are left for players, and the slot
// number itself is the count.
int MaxUsablePlayers() { return static_cast<int>(CONSOLE_CLIENT_SLOT); }

tCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    tCommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        // Unknown arguments are skipped silently. A repeated option is applied again, so the later
        // one wins.
        const tCommandLineOption* pOption = FindOption(args[i]);
        if (!pOption)
            continue;
        if (!pOption->m_Value)
            pOption->m_Apply(line, args[i]);
        else if (i + 1 < args.size())  // a value option as the last argument has no effect
            pOption->m_Apply(line, args[++i]);
    }
    return line;
}

tCommandLine ParseCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    // argv[0] is the program path, so parsing starts at index 1.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return ParseCommandLine(args);
}
