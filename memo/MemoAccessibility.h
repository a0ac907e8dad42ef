// Installs what assistive technology sees of every memo (see TMemoAccessible).
#pragma once

// Makes Qt's accessibility answer for every TMemo with a TMemoAccessible. Calling it again
// changes nothing.
void InstallMemoAccessibility();
