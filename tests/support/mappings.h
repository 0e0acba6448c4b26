// SPDX-License-Identifier: Apache-2.0
#ifndef QUELSOR_TESTS_MAPPINGS_H
#define QUELSOR_TESTS_MAPPINGS_H

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One mapping of a process as /proc/PID/smaps describes it: its address
// range, its name ("[heap]", a file, empty for anonymous memory) and the
// two-letter VmFlags the kernel gives it ("lo" locked, "dd" left out of core
// dumps, "rd" readable).
struct Mapping
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string perms; // "rw-p"
    std::string name;
    std::vector<std::string> flags;

    bool Has(const std::string& flag) const
    {
        for (const std::string& f : flags)
            if (f == flag)
                return true;
        return false;
    }
    bool Contains(std::uintptr_t address) const { return address >= start && address < end; }
};

// Every mapping of pid (0: this process), in address order.
inline std::vector<Mapping> ReadMappings(pid_t pid = 0)
{
    std::ifstream smaps(pid == 0 ? std::string("/proc/self/smaps") : "/proc/" + std::to_string(pid) + "/smaps");
    std::vector<Mapping> mappings;
    std::string line;
    while (std::getline(smaps, line))
    {
        if (line.rfind("VmFlags:", 0) == 0)
        {
            if (mappings.empty())
                continue;
            std::istringstream words(line.substr(8));
            std::string flag;
            while (words >> flag)
                mappings.back().flags.push_back(flag);
            continue;
        }
        // A header line: "start-end perms offset dev inode [name]"; the
        // field lines ("Rss:   4 kB") have a colon in their first word.
        std::istringstream words(line);
        std::string range, perms, offset, device, inode;
        if (!(words >> range >> perms >> offset >> device >> inode) || range.find('-') == std::string::npos ||
            range.find(':') != std::string::npos)
            continue;
        Mapping mapping;
        mapping.start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        mapping.end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        mapping.perms = perms;
        std::getline(words >> std::ws, mapping.name);
        mappings.push_back(mapping);
    }
    return mappings;
}

// The mapping that holds address, or an empty one.
inline Mapping MappingAt(const std::vector<Mapping>& mappings, std::uintptr_t address)
{
    for (const Mapping& mapping : mappings)
        if (mapping.Contains(address))
            return mapping;
    return {};
}

#endif
