#pragma once

namespace kestrum {

// Program entry: title, single-instance guard, main window, message loop.
int runProgram(int argc, char* argv[]);

} // namespace kestrum
