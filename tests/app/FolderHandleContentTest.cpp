// A copy's content on the kernel file systems a backup lands on: cloned
// where the drive shares blocks, copied in the kernel or through a buffer
// where it does not, large files written out piece by piece. Each case
// copies a new file and then replaces it, and reads both back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Descriptor.h"
#include "app/FolderHandle.h"
#include "support/FileSystemFixture.h"
#include "support/LoopDrive.h"
#include "support/TempDir.h"

using namespace fstest;
using Drive = LoopDrive::Kind;

namespace {

const std::size_t MiB = 1 << 20;

enum class SourceOn { Tmpfs, SameDrive };
enum class Shape {
    Small,     // 300 KiB
    Large,     // 40 MiB: written out piece by piece
    Sparse,    // 48 MiB with two pieces of data
    Empty,
    Grows,     // 40 MiB that grows by 1 MiB once its first copy is written
};

struct ContentCase {
    const char* name;
    Drive drive;
    SourceOn source;
    Shape shape;
    bool sharesBlocks;  // the copy is a clone of the source
};

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937_64 generator(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = generator();
        bytes.replace(i, 8, reinterpret_cast<const char*>(&word), 8);
    }
    return bytes;
}

void WriteAt(const std::string& path, const std::string& bytes, off_t at, int flags) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644));
    ASSERT_GE(fd.Get(), 0) << path;
    ASSERT_EQ(::pwrite(fd.Get(), bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size())) << path;
}

// Writes the source in `shape` and returns what it holds.
std::string WriteSource(const std::string& path, Shape shape, unsigned seed) {
    switch (shape) {
    case Shape::Small: WriteAt(path, RandomBytes(300 * 1024, seed), 0, O_TRUNC); break;
    case Shape::Large:
    case Shape::Grows: WriteAt(path, RandomBytes(40 * MiB, seed), 0, O_TRUNC); break;
    case Shape::Empty: WriteAt(path, "", 0, O_TRUNC); break;
    case Shape::Sparse: {
        WriteAt(path, "", 0, O_TRUNC);
        WriteAt(path, RandomBytes(MiB, seed), 0, 0);
        WriteAt(path, RandomBytes(MiB, seed + 1), 40 * MiB, 0);
        EXPECT_EQ(::truncate(path.c_str(), 48 * MiB), 0);
        break;
    }
    }
    return TempDir::ReadFile(path);
}

std::string MakeDirAt(const std::string& path) {
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    return path;
}

std::uint64_t AllocatedBytes(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

// Whether the file's first extent is shared with another file (a clone).
bool SharesBlocks(const std::string& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
    alignas(struct fiemap) char buffer[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
    auto* map = reinterpret_cast<struct fiemap*>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    if (::ioctl(fd.Get(), FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return false;
    return (map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
}

class FolderHandleContentTest : public ::testing::TestWithParam<ContentCase> {
protected:
    void SetUp() override {
        QV_REQUIRE(RunningAsRoot(), "root, to mount loop drives and a tmpfs");
        drive_ = std::make_unique<LoopDrive>(GetParam().drive, 320);
        QV_REQUIRE(drive_->Ok(), drive_->Missing());
        if (GetParam().source == SourceOn::Tmpfs) {
            source_ = temp_ / "src";
            tmpfs_ = std::make_unique<SmallTmpfs>(source_, 128 * 1024);
            QV_REQUIRE(tmpfs_->Mounted(), "a tmpfs mount");
        } else {
            source_ = MakeDirAt(drive_->Path() + "/src");
        }
        destination_ = MakeDirAt(drive_->Path() + "/dst");
        ASSERT_EQ(FolderHandle::OpenPath(source_, from_), 0);
        ASSERT_EQ(FolderHandle::OpenPath(destination_, into_), 0);
    }
    void TearDown() override { FolderHandle::SetContentWrittenHook({}); }

    // Copies "f" as it is now and checks the copy against `expected`.
    void CopyAndCompare(const std::string& expected) {
        const ContentCase& c = GetParam();
        ASSERT_EQ(into_.CopyFileFrom(from_, "f", "f", into_.Status("f")), 0);
        const std::string copy = destination_ + "/f";
        const std::string got = TempDir::ReadFile(copy);
        EXPECT_TRUE(got == expected) << "the copy differs from the source: " << got.size() << " bytes, "
                                     << expected.size() << " expected";
        EXPECT_EQ(NamesIn(destination_), std::set<std::string>{"f"});
        if (c.shape == Shape::Sparse) {
            EXPECT_LT(AllocatedBytes(copy), 8 * MiB) << "the holes were filled";
        }
        if (c.shape != Shape::Empty) {
            EXPECT_EQ(SharesBlocks(copy), c.sharesBlocks);
        }
    }

    TempDir temp_;
    std::unique_ptr<LoopDrive> drive_;
    std::unique_ptr<SmallTmpfs> tmpfs_;
    std::string source_, destination_;
    FolderHandle from_, into_;
};

TEST_P(FolderHandleContentTest, NewAndReplacedCopiesMatchTheSource) {
    const ContentCase& c = GetParam();
    const std::string path = source_ + "/f";
    for (const unsigned seed : {1u, 2u}) {
        std::string expected = WriteSource(path, c.shape, seed);
        const std::string more = c.shape == Shape::Grows ? RandomBytes(MiB, seed + 10) : std::string();
        if (c.shape == Shape::Grows) {
            FolderHandle::SetContentWrittenHook([&](const std::string&, int round) {
                if (round == 1) WriteAt(path, more, static_cast<off_t>(40 * MiB), 0);
            });
            expected += more;
        }
        SCOPED_TRACE(seed == 1 ? "new copy" : "replaced copy");
        CopyAndCompare(expected);
        FolderHandle::SetContentWrittenHook({});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drives, FolderHandleContentTest,
    ::testing::Values(ContentCase{"TmpfsToExt4Small", Drive::Ext4, SourceOn::Tmpfs, Shape::Small, false},
                      ContentCase{"TmpfsToExt4Large", Drive::Ext4, SourceOn::Tmpfs, Shape::Large, false},
                      ContentCase{"Ext4Large", Drive::Ext4, SourceOn::SameDrive, Shape::Large, false},
                      ContentCase{"Ext4Sparse", Drive::Ext4, SourceOn::SameDrive, Shape::Sparse, false},
                      ContentCase{"Ext4Empty", Drive::Ext4, SourceOn::SameDrive, Shape::Empty, false},
                      ContentCase{"Ext4GrowsDuringCopy", Drive::Ext4, SourceOn::SameDrive, Shape::Grows, false},
                      ContentCase{"TmpfsToBtrfsLarge", Drive::Btrfs, SourceOn::Tmpfs, Shape::Large, false},
                      ContentCase{"BtrfsSmall", Drive::Btrfs, SourceOn::SameDrive, Shape::Small, true},
                      ContentCase{"BtrfsLarge", Drive::Btrfs, SourceOn::SameDrive, Shape::Large, true},
                      ContentCase{"BtrfsSparse", Drive::Btrfs, SourceOn::SameDrive, Shape::Sparse, true},
                      ContentCase{"BtrfsEmpty", Drive::Btrfs, SourceOn::SameDrive, Shape::Empty, false},
                      ContentCase{"BtrfsGrowsDuringCopy", Drive::Btrfs, SourceOn::SameDrive, Shape::Grows, true},
                      ContentCase{"XfsSmall", Drive::Xfs, SourceOn::SameDrive, Shape::Small, true},
                      ContentCase{"TmpfsToXfsSparse", Drive::Xfs, SourceOn::Tmpfs, Shape::Sparse, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A large copy that does not fit fails with the drive's answer, whether it
// would have been new or replaced the old copy, and leaves the old copy and
// no temporary file.
TEST(FolderHandleLargeCopyTest, CopyLargerThanTheRoomLeftFailsAndKeepsTheOldCopy) {
    QV_REQUIRE(RunningAsRoot(), "root, to mount a loop drive and a tmpfs");
    LoopDrive drive(Drive::Ext4, 48);
    QV_REQUIRE(drive.Ok(), drive.Missing());
    TempDir temp;
    SmallTmpfs source(temp / "src", 128 * 1024);
    QV_REQUIRE(source.Mounted(), "a tmpfs mount");
    const std::string destination = MakeDirAt(drive.Path() + "/dst");
    WriteAt(destination + "/f", "old copy", 0, O_TRUNC);
    WriteAt(temp / "src/f", RandomBytes(64 * MiB, 3), 0, O_TRUNC);
    WriteAt(temp / "src/g", RandomBytes(64 * MiB, 4), 0, O_TRUNC);
    FolderHandle from, into;
    ASSERT_EQ(FolderHandle::OpenPath(temp / "src", from), 0);
    ASSERT_EQ(FolderHandle::OpenPath(destination, into), 0);
    EXPECT_EQ(into.CopyFileFrom(from, "f", "f", into.Status("f")), ENOSPC);
    EXPECT_EQ(into.CopyFileFrom(from, "g", "g", into.Status("g")), ENOSPC);
    EXPECT_EQ(TempDir::ReadFile(destination + "/f"), "old copy");
    EXPECT_EQ(NamesIn(destination), std::set<std::string>{"f"});
}

// Bytes of the file that are in memory now. A file that cannot be measured
// fails the test and counts as wholly resident, never as nothing in memory.
std::uint64_t ResidentBytes(const std::string& path) {
    constexpr std::uint64_t Unmeasured = UINT64_MAX;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || info.st_size == 0) {
        ADD_FAILURE() << path << ": cannot be opened to measure, or is empty";
        return Unmeasured;
    }
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd.Get(), 0);
    if (map == MAP_FAILED) {
        ADD_FAILURE() << path << ": mmap failed, errno " << errno;
        return Unmeasured;
    }
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((length + page - 1) / page);
    const bool measured = ::mincore(map, length, pages.data()) == 0;
    const int error = errno;
    ::munmap(map, length);
    if (!measured) {
        ADD_FAILURE() << path << ": mincore failed, errno " << error;
        return Unmeasured;
    }
    std::uint64_t resident = 0;
    for (unsigned char state : pages) resident += (state & 1) ? page : 0;
    return resident;
}

struct MemoryCase {
    const char* name;
    SourceOn source;  // tmpfs: copied through a buffer; the same drive: in the kernel
    bool replaces;    // an old copy is there, so the copy goes through a temporary
};

class LargeCopyMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

// A large copy hands the pieces the disk has written back to the kernel:
// what stays in memory is the last few pieces, not the whole file.
TEST_P(LargeCopyMemoryTest, LeavesOnlyItsLastPiecesInMemory) {
    QV_REQUIRE(RunningAsRoot(), "root, to mount a loop drive and a tmpfs");
    LoopDrive drive(Drive::Ext4, 320);
    QV_REQUIRE(drive.Ok(), drive.Missing());
    TempDir temp;
    std::unique_ptr<SmallTmpfs> tmpfs;
    std::string source = drive.Path() + "/src";
    if (GetParam().source == SourceOn::Tmpfs) {
        source = temp / "src";
        tmpfs = std::make_unique<SmallTmpfs>(source, 128 * 1024);
        QV_REQUIRE(tmpfs->Mounted(), "a tmpfs mount");
    } else {
        MakeDirAt(source);
    }
    const std::string destination = MakeDirAt(drive.Path() + "/dst");
    const std::size_t size = 120 * MiB;
    const std::string bytes = RandomBytes(size, 11);
    WriteAt(source + "/f", bytes, 0, O_TRUNC);
    if (GetParam().replaces) WriteAt(destination + "/f", "old copy", 0, O_TRUNC);
    FolderHandle from, into;
    ASSERT_EQ(FolderHandle::OpenPath(source, from), 0);
    ASSERT_EQ(FolderHandle::OpenPath(destination, into), 0);

    ASSERT_EQ(into.CopyFileFrom(from, "f", "f", into.Status("f")), 0);

    // Four pieces of 16 MiB may wait for the disk, and one more be written.
    EXPECT_LE(ResidentBytes(destination + "/f"), 88 * MiB);
    EXPECT_TRUE(TempDir::ReadFile(destination + "/f") == bytes) << "the copy differs from the source";
    EXPECT_EQ(NamesIn(destination), std::set<std::string>{"f"});
}

INSTANTIATE_TEST_SUITE_P(Copies, LargeCopyMemoryTest,
                         ::testing::Values(MemoryCase{"NewInKernel", SourceOn::SameDrive, false},
                                           MemoryCase{"ReplacedInKernel", SourceOn::SameDrive, true},
                                           MemoryCase{"NewThroughBuffer", SourceOn::Tmpfs, false},
                                           MemoryCase{"ReplacedThroughBuffer", SourceOn::Tmpfs, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
