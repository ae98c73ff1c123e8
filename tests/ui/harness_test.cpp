#include "tests/ui/harness/harness.h"
