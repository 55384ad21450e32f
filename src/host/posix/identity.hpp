#pragma once

#include <sys/stat.h>

#include "host/files.hpp"

// Run as root in a directory another account owns, the process takes that
// account's user, group and supplementary groups for good, as a root job on
// an account's files does: the account then gains nothing through the run
// that it does not have already. A directory root owns keeps root. Answers
// why the ids could not be given up, if so; the run must then end.
FileFailure ActAsOwnerOf(const struct stat& directory);
