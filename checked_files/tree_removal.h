// Removing a folder of ours with everything in it, without ever following a
// symbolic link out of it.
#pragma once

// Removes the entry `name` of the open folder `parentFd`: a file or a link
// itself, or a folder with its contents (at most `depthLimit` levels deep).
// Returns false, with errno set, when something could not be removed.
bool RemoveTreeAt(int parentFd, const char *name, int depthLimit = 64);
