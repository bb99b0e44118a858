#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The faults the server is told to inject, for tests and demos: each rule names the
// request paths it applies to with a shell glob, matched against the whole decoded
// path as a shell's case statement matches ("*" also matches "/"). When several rules
// of one kind match a path, the one given first applies. Building the plan checks
// every value; matching is safe from many request threads at once.
class FaultPlan
{
public:
    // The body of a matching reply is cut after bytes bytes: the connection is reset
    // (reset) or closed in order. A body of at most bytes is sent whole.
    struct BodyCut
    {
        std::uint64_t bytes = 0;
        bool reset = false;
    };

    static constexpr long long MAX_STALL_MS = 600000;

    // Adds the rule of one command-line flag ("--fault-status", "--fault-reset-after",
    // "--fault-stall", "--fault-truncate") with its value "NUMBER:GLOB". False with
    // error set when the flag or its value is wrong.
    bool add(const std::string &flag, const std::string &value, std::string &error);
    void setGarbageJson(bool on) { _garbageJson = on; }

    // The status to answer in place of the reply.
    std::optional<int> status(const std::string &path) const;
    std::chrono::milliseconds stall(const std::string &path) const;
    // The cut of the reply's body: the smaller count when a reset and a truncation both
    // match.
    std::optional<BodyCut> bodyCut(const std::string &path) const;
    // The comparison answers with a body that is not JSON.
    bool garbageJson() const { return _garbageJson; }

    bool empty() const;
    static bool isFaultFlag(const std::string &flag);

private:
    struct Rule
    {
        long long value = 0;
        std::string glob;
    };
    static const Rule *firstMatch(const std::vector<Rule> &rules, const std::string &path);

    std::vector<Rule> _status;
    std::vector<Rule> _resetAfter;
    std::vector<Rule> _stall;
    std::vector<Rule> _truncate;
    bool _garbageJson = false;
};
