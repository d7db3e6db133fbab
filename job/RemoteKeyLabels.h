// The labels that show the key bindings: the capture buttons of the remotes page.
#pragma once

#include "core/JogKeyBindings.h"

// When the row's capture button exists: its caption (its window name) when it has one, else the
// name of the bound key; no sub-label; repainted.
void UpdateCaptureKeyLabel(const JogKeyBinding& row);
