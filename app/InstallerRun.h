#pragma once

namespace kestrum {

class MainForm;

// The start-up step's part in the installation: when a component the program
// can install is missing, a normal start offers the installation and starts
// the installer run ("/installredist"); the installer run installs and starts
// the program again. Returns false when nothing is missing (or the database
// engine itself is, which no package of ours can fix) and the normal start
// goes on.
bool HandleMissingPrerequisites(MainForm& form);

} // namespace kestrum
