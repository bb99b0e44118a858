#pragma once

// Registers a creator for every screen and page this build has, and the script
// commands those screens add.
void registerAppScreens();
