#pragma once

// Test support of the UI framework. Included only by tests.

// Empties the screen table.
void ResetMenusForTest();
