#pragma once

// Test support of the store: the user folder's lock file, let go and failing on demand. Included
// only by tests (and the user folder's code, which defines these).

// The file in the user folder whose advisory lock the running copy of the program holds.
constexpr const char* kUserFolderLockName = "quovels.cfg.lock";

// Lets go of the user folder as the end of the process would, so that a later start-up in this
// process takes its folder again.
void ReleaseUserFolderForTest();

// The next locks of the user folder fail with this errno; 0 takes them for real again.
void SetUserFolderLockErrorForTest(int error);
