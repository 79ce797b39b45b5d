/*
 * Builds an outcome's full path on demand from its shared folder and name.
 */
#include "engine/RunTypes.h"

#include "engine/Listing.h"

std::string FileOutcome::FullPath() const {
    if (!folder) return path;
    if (!fileName) return folder->path;
    std::string full;
    Listing::JoinInto(full, folder->path, *fileName);
    return full;
}
