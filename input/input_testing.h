#pragma once

// Test support of the input layer. Included only by tests.

// No devices, no players, the id counter at 0.
void ResetInputDevices();
