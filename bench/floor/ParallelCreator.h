#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "SourcePlan.h"

// Makes a plan's folders and files under a destination from several threads,
// each thread taking whole folders: the least a copier that owns folders must
// do (make the folder, create and write each file), without reading a source,
// setting times or renaming.
class ParallelCreator {
public:
    ParallelCreator(const SourcePlan& plan, std::string destination);

    // Returns false, with the first failure in Error(), when anything failed.
    bool Run(unsigned threads);
    const std::string& Error() const { return error_; }

private:
    void Work();
    bool MakeFolder(const std::string& path);
    bool WriteFiles(int folderFd, const SourcePlan::Folder& folder);
    void Fail(const std::string& what, int error);

    const SourcePlan& plan_;
    std::string destination_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex errorMutex_;
    std::string error_;  // the first failure; later ones are dropped
    std::vector<char> filler_;
};
