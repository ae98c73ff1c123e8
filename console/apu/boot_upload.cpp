#include "console/apu/sound_cpu.h"
void apu_boot_upload_hle() {}
