#include "console/apu/sound_cpu.h"
