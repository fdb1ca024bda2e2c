// Two example routing presets for a simulated network, so that the demo shows Select Mode at
// once.
#pragma once

#include <filesystem>

#include "devsim/simulator.h"

namespace lumetra::devsim {

// Stores "Demo: all on first Tx" (every receiver shows the first transmitter) and
// "Demo: Rx take turns" (receiver i shows transmitter i mod the number of transmitters) in
// the mode file at `path`, each unless a mode of that name is there already. false when the
// file cannot be written (the mode file logs why).
bool WriteDemoModes(const Simulator& simulator, const std::filesystem::path& path);

}  // namespace lumetra::devsim
