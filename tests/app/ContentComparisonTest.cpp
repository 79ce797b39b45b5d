// A file compared byte for byte with its copy, read by the calling thread
// alone and in pieces by a team of threads: both ways give one verdict,
// wherever in the file a difference lies.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/ContentComparison.h"
#include "app/Descriptor.h"
#include "app/PieceComparison.h"
#include "support/TempDir.h"

namespace {

using ContentComparison::Pieces;
using ContentComparison::Verdict;

const std::size_t MiB = 1 << 20;
// Pieces of one and a half blocks over a file that ends inside its last
// piece, so that pieces start in the middle of blocks and one is short.
const Pieces Team{1 * MiB, MiB + MiB / 2, 4};
const Pieces Alone{1 * MiB, MiB + MiB / 2, 1};
const std::size_t Length = 6 * MiB + 123;

std::string Content(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string content(length, '\0');
    for (char& c : content) c = static_cast<char>(random());
    return content;
}

const std::string& FileContent() {
    static const std::string content = Content(Length, 7);
    return content;
}

struct Folders {
    TempDir temp;
    Descriptor source;
    Descriptor copy;

    Folders() {
        temp.MakeDir("src");
        temp.MakeDir("dst");
        source.Adopt(::open((temp / "src").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        copy.Adopt(::open((temp / "dst").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
};

std::string Flipped(std::string content, std::size_t at) {
    content[at] = static_cast<char>(content[at] ^ 0x20);
    return content;
}

struct VerdictCase {
    const char* name;
    std::function<std::string()> copy;
    Verdict verdict;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

const VerdictCase VerdictCases[] = {
    {"Equal", [] { return FileContent(); }, Verdict::Same},
    {"FirstByte", [] { return Flipped(FileContent(), 0); }, Verdict::Differs},
    // Inside the third piece, not at a block's or a piece's edge.
    {"MiddlePiece", [] { return Flipped(FileContent(), 3 * MiB + 4321); }, Verdict::Differs},
    // The last byte of the third piece, the first of the fourth.
    {"PieceEdgeBefore", [] { return Flipped(FileContent(), 3 * (MiB + MiB / 2) - 1); }, Verdict::Differs},
    {"PieceEdgeAfter", [] { return Flipped(FileContent(), 3 * (MiB + MiB / 2)); }, Verdict::Differs},
    {"LastByte", [] { return Flipped(FileContent(), Length - 1); }, Verdict::Differs},
    {"OneByteLonger", [] { return FileContent() + "x"; }, Verdict::Differs},
    {"OnePieceShorter", [] { return FileContent().substr(0, Length - (MiB + MiB / 2)); }, Verdict::Differs},
};

class ContentVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ContentVerdictTest, AloneAndInPiecesAgree) {
    Folders folders;
    folders.temp.WriteFile("src/f.bin", FileContent());
    folders.temp.WriteFile("dst/f.bin", GetParam().copy());
    for (const Pieces& pieces : {Alone, Team, Pieces{}}) {
        SCOPED_TRACE(pieces.team);
        const auto result = ContentComparison::Compare(folders.source.Get(), folders.copy.Get(), "f.bin", pieces);
        EXPECT_EQ(result.verdict, GetParam().verdict);
    }
    EXPECT_EQ(TempDir::ReadFile(folders.temp / "src/f.bin"), FileContent());
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentVerdictTest, ::testing::ValuesIn(VerdictCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files cut short after their size was read: the team reads to the size
// it was given and judges what it finds there, as a reader alone does.
struct CutCase {
    const char* name;
    std::size_t source;
    std::size_t copy;
    Verdict verdict;
};

const CutCase CutCases[] = {
    {"CopyCutInItsLastPiece", Length, Length - 100, Verdict::Differs},
    {"CopyCutEarly", Length, 2 * MiB + 5, Verdict::Differs},
    {"SourceCut", 4 * MiB, Length, Verdict::Differs},
    {"BothCutAlike", 2 * MiB + 5, 2 * MiB + 5, Verdict::Same},
    {"BothEmptied", 0, 0, Verdict::Same},
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutShortTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutShortTest, IsJudgedByWhatIsRead) {
    const CutCase& c = GetParam();
    TempDir temp;
    const std::string source = temp.WriteFile("src.bin", FileContent().substr(0, c.source));
    const std::string copy = temp.WriteFile("dst.bin", FileContent().substr(0, c.copy));
    for (const Pieces& pieces : {Alone, Team}) {
        SCOPED_TRACE(pieces.team);
        const Descriptor sourceFd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        const Descriptor copyFd(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(PieceComparison(sourceFd.Get(), copyFd.Get(), Length, pieces).Run().verdict, c.verdict);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CutShortTest, ::testing::ValuesIn(CutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A read that fails in one piece stops the team with that side's reason.
TEST(PieceComparisonTest, AReadFailureKeepsItsSideAndReason) {
    TempDir temp;
    const std::string file = temp.WriteFile("f.bin", FileContent());
    const Descriptor readable(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    // Open for writing only: every read of it fails with EBADF.
    const Descriptor unreadable(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    for (const Pieces& pieces : {Alone, Team}) {
        SCOPED_TRACE(pieces.team);
        const auto copySide = PieceComparison(readable.Get(), unreadable.Get(), Length, pieces).Run();
        EXPECT_EQ(copySide.verdict, Verdict::Failed);
        EXPECT_EQ(copySide.side, ContentComparison::Side::Copy);
        EXPECT_EQ(copySide.error, EBADF);
        const auto sourceSide = PieceComparison(unreadable.Get(), readable.Get(), Length, pieces).Run();
        EXPECT_EQ(sourceSide.verdict, Verdict::Failed);
        EXPECT_EQ(sourceSide.side, ContentComparison::Side::Source);
        EXPECT_EQ(sourceSide.error, EBADF);
    }
}

// Many large files compared at once, as the workers of a check do: each
// team gets what is left of the process's spare threads, and every verdict
// is still its own file's.
TEST(PieceComparisonTest, ComparisonsAtOnceShareTheSpareThreads) {
    const int files = 12;
    Folders folders;
    for (int i = 0; i < files; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        folders.temp.WriteFile("src/" + name, FileContent());
        folders.temp.WriteFile("dst/" + name, i % 3 == 0 ? Flipped(FileContent(), (i * MiB) % Length) : FileContent());
    }
    std::vector<Verdict> verdicts(files, Verdict::Failed);
    std::vector<std::thread> workers;
    for (int i = 0; i < files; ++i) {
        workers.emplace_back([&, i] {
            const std::string name = "f" + std::to_string(i) + ".bin";
            verdicts[i] = ContentComparison::Compare(folders.source.Get(), folders.copy.Get(), name, Team).verdict;
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int i = 0; i < files; ++i) {
        EXPECT_EQ(verdicts[i], i % 3 == 0 ? Verdict::Differs : Verdict::Same) << i;
    }
}

}  // namespace
