// The key prompt after a failed start waits only where someone can press a key.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include "Server/KeyPrompt.h"

namespace {

std::string Printed(FILE* pOut) {
    std::string text;
    rewind(pOut);
    for (int c; (c = fgetc(pOut)) != EOF;)
        text.push_back(static_cast<char>(c));
    return text;
}

}  // namespace

TEST(KeyPrompt, WithoutATerminalNothingIsPrintedOrAwaited) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    FILE* pOut = tmpfile();
    ASSERT_NE(pOut, nullptr);
    EXPECT_FALSE(WaitForKeyPress(pipeEnds[0], pOut));  // an empty, open pipe would block a read
    EXPECT_EQ(Printed(pOut), "");
    close(pipeEnds[1]);
    close(pipeEnds[0]);
    fclose(pOut);
}

TEST(KeyPrompt, OnATerminalItPromptsAndTakesOneKey) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(write(master, "x", 1), 1);  // typed ahead, so the read returns at once
    FILE* pOut = tmpfile();
    ASSERT_NE(pOut, nullptr);
    EXPECT_TRUE(WaitForKeyPress(slave, pOut));
    EXPECT_EQ(Printed(pOut), "Press any key to continue ...\n");
    fclose(pOut);
    close(slave);
    close(master);
}
