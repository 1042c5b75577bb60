// The component types of this folder, made known to scene files by name. Called once
// before the first scene loads; calling it again changes nothing.
#pragma once

void RegisterCanvasTypes();
