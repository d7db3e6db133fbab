/*
 * Looks up a state's log name by its number; the table must keep the enum's order, because the
 * number is the index.
 */
#include "motion/MotionState.h"

#include <array>

const char* MotionStateName(int value) {
    static constexpr std::array<const char*, 10> kNames = {
        "Parado",        "Corriendo", "Pausando",   "Pausado",  "Reanudando",
        "Retrocediendo", "Parando",   "Reseteando", "Abortado", "INCOHERENTE",
    };
    if (value < 0 || value >= static_cast<int>(kNames.size())) return "?";
    return kNames[static_cast<std::size_t>(value)];
}
