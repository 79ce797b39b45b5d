#pragma once

#include <cstdint>
#include <vector>

#include "engine/RunTypes.h"

// What the walk asks of the run in each folder, once both sides are listed:
// the walk goes through the folders and their files, the visitor decides
// what becomes of them.
class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;
    // Once both sides are listed, before anything else happens there.
    virtual void EnterFolder(FolderPair& pair) = 0;
    // Before the folder's files, with both sides' listings.
    virtual void BeforeFiles(FolderPair& pair, const std::vector<FolderEntry>& source,
                             const std::vector<FolderEntry>& dest) = 0;
    // A file whose ending is selected, of a folder walked file by file.
    virtual void VisitFile(FolderPair& pair, std::uint32_t index, bool destListed) = 0;
    // The planned files of a folder, handed over whole. False when the run ends.
    virtual bool VisitPlanned(FolderPair& pair, FilePlan& plan) = 0;
    // After the files: the destination entries the source does not have.
    // False when the run ends.
    virtual bool VisitOrphans(FolderPair& pair, const std::vector<FolderEntry>& source,
                              const std::vector<FolderEntry>& dest) = 0;
    // When the walk is done with the folder and everything below it.
    virtual void LeaveFolder(FolderPair& pair) noexcept = 0;
};
