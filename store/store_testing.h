#pragma once

// Test support of the store: a lock error on demand. Included only by tests (and the user
// folder's code, which fails its lock while an error is set).

// The next locks of the user folder fail with this errno; 0 takes them for real again.
void SetUserFolderLockErrorForTest(int error);
