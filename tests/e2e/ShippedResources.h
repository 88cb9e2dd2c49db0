// Copies an example resource shipped in the source tree's resources/ into a test server's folder.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include "ServerProcess.h"

namespace KestroTest {

// The freeroam example's files.
constexpr std::initializer_list<const char*> FREEROAM_FILES = {"freeroam/meta.xml", "freeroam/server.js",
                                                               "freeroam/freeroam.map"};

// Each file is a path below resources/, the same in the source tree and in the server's folder.
inline void CopyShippedResource(CServerProcess& server, std::initializer_list<const char*> files) {
    for (const char* file : files) {
        std::string target = std::string("resources/") + file;
        server.WriteFile(target, "");  // makes the folders
        std::string command =
            std::string("cp '") + KESTRO_SOURCE_DIR + "/resources/" + file + "' '" + server.PathOf(target) + "'";
        ASSERT_EQ(system(command.c_str()), 0) << command;
    }
}

}  // namespace KestroTest
