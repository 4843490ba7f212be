#pragma once

class QMenuBar;

namespace kestrum {

// Long operations switch the whole main menu off and back to how it was.
// Only top-level items and their direct sub-items are touched; a second
// DisableMainMenu before RestoreMainMenu replaces the saved state.
void DisableMainMenu(QMenuBar* menu);
void RestoreMainMenu(QMenuBar* menu);

} // namespace kestrum
