#pragma once
// The fonts every test sees: fontconfig reads a configuration of our own that offers exactly the
// fonts tools/install-deps.sh installs (DejaVu, and Liberation for Arial, Helvetica and Courier
// New), whatever else the machine has and whatever FONTCONFIG_FILE the caller set, so a page is
// laid out and printed alike on every machine.

// Writes the configuration and a cache folder into a temporary folder that lives until the
// process ends and points fontconfig there. Call it before the application object is made;
// child processes inherit it. A font folder that is missing is reported on stderr.
void UseTestFonts();
