// The "Press any key to continue ..." pause after a failed start.
#pragma once
#include <unistd.h>
#include <cstdio>

// Prompts and waits for one key only when the input is a terminal; a pipe, a file or a closed
// input has no one to press a key, so nothing is printed and nothing is awaited. True when it
// prompted.
bool WaitForKeyPress(int inputFd = STDIN_FILENO, FILE* pOut = stdout);
