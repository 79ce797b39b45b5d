/*
 * Works out how many processors the process may use from two readings: the calling thread's
 * affinity mask and the cpu.max limits along its cgroup path. OfThisProcess takes both and Given
 * merges them into a count of at least 1. A reading that fails gives 0, which counts as no limit
 * known, so a missing file or a refused call narrows nothing.
 */
#include "app/ProcessorQuota.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace {

const char* const SelfCgroupFile = "/proc/self/cgroup";
const char* const CgroupMount = "/sys/fs/cgroup";
// Masks are grown up to this many processors when the kernel finds the first too small.
const int MostProcessors = 1 << 16;

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The path after "0::" on the v2 line of /proc/self/cgroup; empty when there is none.
std::string_view UnifiedPath(std::string_view selfCgroup) {
    while (!selfCgroup.empty()) {
        // The last line may lack a newline; find then gives npos, and the clamps here and below
        // keep the view within its bounds.
        const std::size_t end = std::min(selfCgroup.find('\n'), selfCgroup.size());
        const std::string_view line = selfCgroup.substr(0, end);
        if (line.substr(0, 3) == "0::") return line.substr(3);
        selfCgroup.remove_prefix(std::min(end + 1, selfCgroup.size()));
    }
    return {};
}

bool ReadNumber(std::string_view text, unsigned long long& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so trailing characters make it unreadable rather than
    // being ignored.
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

unsigned ProcessorQuota::OfThisProcess() {
    std::string self;
    const unsigned quota = ReadText(SelfCgroupFile, self) ? CgroupQuota(CgroupMount, self) : 0;
    unsigned affinity = AffinityOfThisThread();
    if (affinity == 0) affinity = std::thread::hardware_concurrency();
    return Given(affinity, quota);
}

unsigned ProcessorQuota::Given(unsigned affinity, unsigned quota) {
    unsigned given = affinity;
    // A quota above the affinity count changes nothing: 4 and 8 give 4, 4 and 2 give 2, 0 and 2
    // give 2.
    if (quota != 0 && (given == 0 || quota < given)) given = quota;
    return std::max(given, 1u);
}

unsigned ProcessorQuota::AffinityCount(const cpu_set_t* mask, std::size_t size) {
    return static_cast<unsigned>(CPU_COUNT_S(size, mask));
}

unsigned ProcessorQuota::AffinityOfThisThread() {
    for (int processors = 1024; processors <= MostProcessors; processors *= 2) {
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> mask(CPU_ALLOC(processors), [](cpu_set_t* m) { CPU_FREE(m); });
        if (!mask) return 0;
        CPU_ZERO_S(size, mask.get());
        if (sched_getaffinity(0, size, mask.get()) == 0) return AffinityCount(mask.get(), size);
        // EINVAL means the mask is smaller than the kernel's, so the next pass doubles it; another
        // error would not go away with size.
        if (errno != EINVAL) return 0;
    }
    return 0;
}

unsigned ProcessorQuota::CgroupQuota(const std::string& cgroupRoot, std::string_view selfCgroup) {
    const std::string_view path = UnifiedPath(selfCgroup);
    if (path.empty() || path.front() != '/') return 0;
    unsigned strictest = 0;
    std::string folder = cgroupRoot;
    std::size_t from = 0;
    // The mount itself, then each level down to the process's own cgroup.
    while (true) {
        std::string text;
        if (ReadText(folder + "/cpu.max", text)) {
            const unsigned quota = QuotaOf(text);
            if (quota != 0 && (strictest == 0 || quota < strictest)) strictest = quota;
        }
        if (from >= path.size()) break;
        // For "/a/b" the passes read cpu.max in the mount, then in /a, then in /a/b, and `from`
        // moves 0, 2, 4 before the loop ends.
        const std::size_t next = std::min(path.find('/', from + 1), path.size());
        const std::string_view piece = path.substr(from + 1, next - from - 1);
        from = next;
        // A bare "/" yields an empty piece; the mount is then read twice, which can't change the
        // minimum.
        if (piece.empty()) continue;
        // This drops limits already found higher up as well.
        if (piece == "." || piece == "..") return 0;  // not a cgroup path
        folder.append("/").append(piece);
    }
    return strictest;
}

unsigned ProcessorQuota::QuotaOf(std::string_view cpuMax) {
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) cpuMax.remove_suffix(1);
    const std::size_t gap = cpuMax.find(' ');
    if (gap == std::string_view::npos) return 0;
    const std::string_view quotaText = cpuMax.substr(0, gap);
    unsigned long long quota = 0, period = 0;
    if (!ReadNumber(cpuMax.substr(gap + 1), period) || period == 0) return 0;
    if (quotaText == "max" || !ReadNumber(quotaText, quota) || quota == 0) return 0;
    // Rounds up, so "150000 100000" gives 249999 / 100000 = 2, and a quota below one period still
    // counts as 1.
    const unsigned long long processors = (quota + period - 1) / period;
    // Capped before the cast, so a huge quota can't be cut to a small number.
    return static_cast<unsigned>(std::min<unsigned long long>(processors, MostProcessors));
}
