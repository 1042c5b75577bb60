/*
 * Passes each press on to GameSounds under one fixed name.
 */
#include "ui/ClickSound.h"

#include "flow/GameSounds.h"

void ClickSound::Play() { GameSounds::Play("Button"); }
