#pragma once

#include "backup/Restore.h"

namespace kestrum::ctl {

// The ZIP password of restore and verify: KESTRUM2_ZIP_PASSWORD, else
// KESTRUM2_PASSWORD, else one line of standard input; asked once, so a
// wrong password ends the command instead of looping.
ZipPasswordPrompt toolZipPasswordPrompt();

} // namespace kestrum::ctl
