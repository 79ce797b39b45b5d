// The check of a run's two folders on a real tree: which refusal each pair
// gets, and that a run refuses exactly what the check refuses, touching
// nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "engine/Cls_FileCopy.h"
#include "engine/RootCheck.h"
#include "support/TempDir.h"

namespace {

using Refusal = RootCheck::Refusal;

// The mirror flag belongs to the case because one pair can get two answers: a source that does not
// exist passes for a plain copy and is refused as SourceMissing for a mirroring run.
struct RootCase {
    const char* name;
    const char* source;       // relative to the tree; "" for none
    const char* destination;
    bool mirror;
    Refusal refusal;
};

// gtest finds this by argument-dependent lookup and prints the case's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class RootCheckTest : public ::testing::TestWithParam<RootCase> {
protected:
    // dstlink names the same folder as dst, so comparing the path texts alone would miss the link
    // cases. The folders backup and none are deliberately not made here. A failed assertion in
    // SetUp keeps the test body from running.
    void SetUp() override {
        temp_.WriteFile("dst/inner/sub/f.txt", "f");
        temp_.WriteFile("src/a.txt", "a");
        temp_.WriteFile("file.txt", "x");
        ASSERT_EQ(::symlink((temp_ / "dst").c_str(), (temp_ / "dstlink").c_str()), 0);
    }

    // An empty name has to stay empty: joined to the tree's path it would name a folder, and the
    // NoSource case would no longer test an absent entry.
    std::string Full(const char* relative) const { return *relative ? temp_ / relative : std::string(); }

    TempDir temp_;
};

TEST_P(RootCheckTest, RefusesWhatTheRunRefuses) {
    const RootCase& c = GetParam();
    RunOptions options;
    options.source = Full(c.source);
    options.destination = Full(c.destination);
    options.mirror = c.mirror;
    options.topFolderOnly = false;
    const RootCheck check = RootCheck::Of(options);
    EXPECT_EQ(check.Reason(), c.refusal);
    EXPECT_EQ(check.Refused(), c.refusal != Refusal::None);
    EXPECT_EQ(check.Text().empty(), !check.Refused());

    Cls_FileCopy job;
    job.SetOptions(options);
    // A dry run, so that an accepted pair copies nothing into the tree. The call's own result is
    // not looked at; the refusal texts are compared, and for an accepted pair both are empty.
    job.setIsDryRun(true);
    job.PFncBln_FileCopy_withCreateFolder();
    EXPECT_EQ(job.GetStr_RefusalReason(), check.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RootCheckTest,
    ::testing::Values(RootCase{"Accepted", "src", "backup", true, Refusal::None},
                      RootCase{"NoSource", "", "backup", false, Refusal::NoFolder},
                      RootCase{"SameSpelledWithADot", "dst", "dst/.", false, Refusal::SameFolder},
                      RootCase{"SameThroughALink", "dstlink", "dst", true, Refusal::SameFolder},
                      RootCase{"InsideCopied", "dst/inner", "dst", false, Refusal::SourceInside},
                      RootCase{"InsideThroughALink", "dst/inner/sub", "dstlink", true, Refusal::SourceInside},
                      RootCase{"DestinationInsideSourceIsAccepted", "dst", "dst/inner/new", false, Refusal::None},
                      RootCase{"MissingSourceCopied", "none", "backup", false, Refusal::None},
                      RootCase{"MissingSourceMirrored", "none", "backup", true, Refusal::SourceMissing},
                      RootCase{"FileAsSourceMirrored", "file.txt", "backup", true, Refusal::SourceUnknown}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

TEST(RootCheckRootsTest, GivesTheRootsInTheirWalkedForm) {
    TempDir temp;
    temp.MakeDir("a/b");
    RunOptions options;
    // Both roots come back normalised: a/b/../b/ becomes a/b without its trailing slash, and
    // copy/./x becomes copy/x although neither of those folders exists.
    options.source = temp / "a/b/../b/";
    options.destination = temp / "copy/./x";
    const RootCheck check = RootCheck::Of(options);
    ASSERT_FALSE(check.Refused()) << check.Text();
    EXPECT_EQ(check.Roots().source, temp / "a/b");
    EXPECT_EQ(check.Roots().destination, temp / "copy/x");
    EXPECT_FALSE(check.Roots().hasDestIdentity) << "the destination is not there yet";
}

}  // namespace
