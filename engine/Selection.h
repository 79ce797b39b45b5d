#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/FileSystemObject.h"
#include "app/KeyedCollection.h"
#include "engine/RunOptions.h"

// Which folders and files a run takes: the folder names, the file-name
// endings and the modified-date window of its options. Prepared once before
// the walk and only read after that, by the walk and the workers alike.
class Selection {
public:
    void Prepare(const RunOptions& options);

    // `dir` is judged by its last piece; the root is always walked when
    // the folder names are the ones left out.
    bool IsFolderSelected(const std::string& dir, bool isRoot) const;
    bool IsEndingSelected(const std::string& name) const;
    // A file whose time cannot be read is let through: it is then decided
    // as a failure, never silently left out.
    bool IsInDateWindow(const EntryStatus& source) const;
    bool HasDateWindow() const { return hasLower_ || hasEqual_ || hasUpper_; }

private:
    bool hasFolders_ = false;
    KeyedCollection<std::string> folders_;
    bool excludeFolders_ = true;
    bool hasEndings_ = false;
    std::vector<std::string> endingPatterns_;  // lower-cased, asterisks removed
    bool excludeEndings_ = true;
    // Each bound as the number yyyymmddhhmmss; a bound that is set but is no
    // real date and time is not usable and lets no file through.
    bool hasLower_ = false, hasEqual_ = false, hasUpper_ = false;
    bool lowerUsable_ = false, equalUsable_ = false, upperUsable_ = false;
    std::int64_t lowerKey_ = 0, equalKey_ = 0, upperKey_ = 0;
};
