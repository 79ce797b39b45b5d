#pragma once

#include <sched.h>

#include <cstddef>
#include <string>
#include <string_view>

// The processors this process was given: those its affinity mask lets it
// run on (taskset), cut down to the processor-time quota of its cgroup
// (cgroup v2 cpu.max), so that a run started on two cores, or in a
// container limited to two, sizes itself for two and not for the machine.
class ProcessorQuota {
public:
    // Read now: the affinity of the calling thread and the quota of the
    // process's cgroup. At least 1.
    static unsigned OfThisProcess();

    // The smaller of the two counts, a 0 standing for "no limit known";
    // at least 1.
    static unsigned Given(unsigned affinity, unsigned quota);
    // Processors in `mask` (`size` bytes, as CPU_ALLOC_SIZE gives); 0 for an empty one.
    static unsigned AffinityCount(const cpu_set_t* mask, std::size_t size);
    // The strictest quota from the cgroup mount `cgroupRoot` down to the
    // cgroup that `selfCgroup` (the text of /proc/self/cgroup) names on its
    // v2 line: a parent's quota binds its children too. 0 when none is set
    // or none can be read.
    static unsigned CgroupQuota(const std::string& cgroupRoot, std::string_view selfCgroup);
    // The processors a cpu.max text ("QUOTA PERIOD" in microseconds, or
    // "max PERIOD") allows, rounded up; 0 for no quota and for a text that
    // does not read as one.
    static unsigned QuotaOf(std::string_view cpuMax);

private:
    static unsigned AffinityOfThisThread();
};
