// What "-version" prints: the product, the engine, the protocol and the libraries it runs on.
#pragma once
#include <string>

// Several lines, each ending in a line feed.
std::string VersionReport();
