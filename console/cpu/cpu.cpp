#include "console/cpu/cpu.h"

CpuRegisters cpu_registers;
CpuInternals cpu_internals;
CpuState cpu_state;
ConsoleMemory console_memory;
EmulatorSettings emulator_settings;
