#pragma once
// Console sound processor: the sound CPU with sound RAM and timers, and the sound DSP.

#include <cstdint>

// ---- sound CPU, sound RAM, timers, boot upload ----

// ---- sound DSP ----
