// The job states that the status tick derives from the job flags and logs under "FSM".
#pragma once

enum class MotionState : int {
    Parado = 0,
    Corriendo = 1,
    Pausando = 2,
    Pausado = 3,
    Reanudando = 4,
    Retrocediendo = 5,
    Parando = 6,
    Reseteando = 7,
    Abortado = 8,
    Incoherente = 9,
};

// The state's log name; "?" for a value outside the table.
const char* MotionStateName(int value);
inline const char* MotionStateName(MotionState state) {
    return MotionStateName(static_cast<int>(state));
}
