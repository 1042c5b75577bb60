// The whole game's component types and button actions, made known to scene files by name.
// Call it once before the first scene loads (main, the tools and the test entry point
// do); calling it again changes nothing. A program that links only part of the game
// cannot call it and so fails at link time rather than at its first scene.
#pragma once

void RegisterGame();
