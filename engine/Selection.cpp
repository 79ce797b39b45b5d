/*
 * Decides which folders and files a run takes, by folder name, name ending and modified time.
 * Prepare turns the options into patterns and numeric date bounds, and the other methods then only
 * read them. A filter that was not given lets everything through.
 */
#include "engine/Selection.h"

#include <algorithm>

#include "app/TextCase.h"
#include "engine/Listing.h"
#include "engine/StampText.h"

namespace {

// Only A to Z in the name are folded, so the pattern must already be in lower case. An empty
// pattern matches every name.
bool EndsWithIgnoringCase(const std::string& name, const std::string& lowerPattern) {
    const std::size_t n = std::min(name.size(), lowerPattern.size());
    if (n != lowerPattern.size()) return false;
    const std::size_t offset = name.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        char c = name[offset + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPattern[i]) return false;
    }
    return true;
}

void PrepareBound(const std::optional<std::string>& bound, bool& has, bool& usable, std::int64_t& key) {
    has = bound.has_value();
    LocalDateTime t;
    // A bound that is set but does not parse leaves `has` true and `usable` false, so
    // IsInDateWindow turns files away rather than ignoring it.
    usable = has && StampText::Parse(StampText::Normalised(*bound), t);
    key = usable ? StampText::Key(t) : 0;
}

}  // namespace

void Selection::Prepare(const RunOptions& options) {
    folders_.Clear();
    for (const std::string& name : options.folders) {
        if (!folders_.Exists(name)) folders_.Add(name, name);
    }
    hasFolders_ = !options.folders.empty();
    excludeFolders_ = options.excludeFolders;
    endingPatterns_.clear();
    for (const std::string& ending : options.endings) {
        std::string pattern = LowerCaseText(ending);
        // Asterisks go wherever they stand: "*.TXT" becomes ".txt", and "*" becomes the empty
        // pattern.
        pattern.erase(std::remove(pattern.begin(), pattern.end(), '*'), pattern.end());
        endingPatterns_.push_back(std::move(pattern));
    }
    hasEndings_ = !options.endings.empty();
    excludeEndings_ = options.excludeEndings;
    PrepareBound(options.newerThan, hasLower_, lowerUsable_, lowerKey_);
    PrepareBound(options.sameDay, hasEqual_, equalUsable_, equalKey_);
    PrepareBound(options.olderThan, hasUpper_, upperUsable_, upperKey_);
}

bool Selection::IsFolderSelected(const std::string& dir, bool isRoot) const {
    if (!hasFolders_) return true;
    if (folders_.Exists(Listing::LastPiece(dir))) return !excludeFolders_;
    // When the list names the folders to take, an unlisted root still passes, or the walk could
    // not reach listed folders below it.
    return excludeFolders_ || isRoot;
}

bool Selection::IsEndingSelected(const std::string& name) const {
    if (!hasEndings_) return true;
    for (const std::string& pattern : endingPatterns_) {
        // A name shorter than the pattern is compared whole, so it cannot match.
        if (EndsWithIgnoringCase(name, pattern)) return !excludeEndings_;
    }
    return excludeEndings_;
}

bool Selection::IsInDateWindow(const EntryStatus& source) const {
    if (!HasDateWindow()) return true;
    if (!Listing::IsCopiedAsFile(source.kind)) return true;
    const std::int64_t key = StampText::Key(FileSystemObject::ToLocalTime(source.modified));
    // The outer bounds are inclusive: a key equal to lowerKey_ or upperKey_ passes.
    if (hasLower_ && (!lowerUsable_ || key < lowerKey_)) return false;
    if (hasEqual_ && (!equalUsable_ || key != equalKey_)) return false;
    if (hasUpper_ && (!upperUsable_ || key > upperKey_)) return false;
    return true;
}
