/*
 * Parses fault flags into one rule list per kind and answers which fault applies to a request
 * path. add() checks a value completely before storing it, so the lookups can convert the numbers
 * without testing them again. Lookups by path go through firstMatch(), which depends on the lists
 * keeping the order of the add() calls. Nothing here takes a lock, so the plan must be complete
 * before threads share it.
 */
#include "faultplan.h"

#include <fnmatch.h>

#include <charconv>

namespace {

constexpr long long MAX_BYTES = 1ll << 50;

// The whole text must be a number: for "12x" parsing stops before the x, so it fails, as does a
// value too large for long long. A minus sign is accepted, which is why add() tests for values
// below 0.
bool toNumber(const std::string &text, long long &out)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Statuses whose replies carry no body cannot carry the short page a fault sends.
bool allowsBody(long long status)
{
    return status >= 200 && status <= 599 && status != 204 && status != 205 && status != 304;
}

} // namespace

bool FaultPlan::isFaultFlag(const std::string &flag)
{
    return flag == "--fault-status" || flag == "--fault-reset-after" || flag == "--fault-stall" ||
           flag == "--fault-truncate";
}

bool FaultPlan::add(const std::string &flag, const std::string &value, std::string &error)
{
    const bool isStatus = flag == "--fault-status";
    const bool isStall = flag == "--fault-stall";
    const char *number = isStatus ? "CODE" : isStall ? "MS" : "BYTES";
    if (!isFaultFlag(flag)) {
        error = "unknown fault flag: " + flag;
        return false;
    }
    // Only the first colon separates, so a glob may hold more of them: "500:/a:b" gives 500 and
    // "/a:b".
    const auto colon = value.find(':');
    if (colon == std::string::npos) {
        error = flag + " takes " + number + ":GLOB, for example " +
                (isStatus  ? "500"
                 : isStall ? "12000"
                           : "4096") +
                ":/app/2014/_database/*";
        return false;
    }
    Rule rule;
    rule.glob = value.substr(colon + 1);
    const std::string count = value.substr(0, colon);
    if (!toNumber(count, rule.value)) {
        error = flag + ": " + number + " is not a number: \"" + count + "\"";
        return false;
    }
    if (isStatus && !allowsBody(rule.value)) {
        error = flag +
                ": CODE must be an HTTP status from 200 to 599 whose reply has a body "
                "(not 204, 205 or 304), not " +
                count;
        return false;
    }
    if (isStall && (rule.value < 0 || rule.value > MAX_STALL_MS)) {
        error = flag + ": MS must be from 0 to " + std::to_string(MAX_STALL_MS) + ", not " + count;
        return false;
    }
    if (!isStatus && !isStall && (rule.value < 0 || rule.value > MAX_BYTES)) {
        error = flag + ": BYTES must be from 0 to " + std::to_string(MAX_BYTES) + ", not " + count;
        return false;
    }
    // Request paths start with "/": a glob that cannot match one is a mistake, not a
    // rule that quietly never applies.
    if (rule.glob.empty() || rule.glob.find_first_of("/*?[") != 0) {
        error = flag +
                ": GLOB must match request paths, which start with \"/\" (for example "
                "/app/2014/_database/*), not \"" +
                rule.glob + "\"";
        return false;
    }
    if (isStatus)
        _status.push_back(std::move(rule));
    else if (isStall)
        _stall.push_back(std::move(rule));
    else if (flag == "--fault-reset-after")
        _resetAfter.push_back(std::move(rule));
    else
        _truncate.push_back(std::move(rule));
    return true;
}

const FaultPlan::Rule *FaultPlan::firstMatch(const std::vector<Rule> &rules,
                                             const std::string &path)
{
    for (const Rule &rule : rules) {
        if (fnmatch(rule.glob.c_str(), path.c_str(), 0) == 0)
            return &rule;
    }
    return nullptr;
}

std::optional<int> FaultPlan::status(const std::string &path) const
{
    if (const Rule *rule = firstMatch(_status, path))
        return int(rule->value);
    return std::nullopt;
}

std::chrono::milliseconds FaultPlan::stall(const std::string &path) const
{
    const Rule *rule = firstMatch(_stall, path);
    return std::chrono::milliseconds(rule ? rule->value : 0);
}

std::optional<FaultPlan::BodyCut> FaultPlan::bodyCut(const std::string &path) const
{
    const Rule *reset = firstMatch(_resetAfter, path);
    const Rule *truncate = firstMatch(_truncate, path);
    // On equal counts the reset wins. With a reset at 8192 and a truncation at 4096, the cut is at
    // 4096 without a reset; with both at 4096 it is a reset.
    if (reset && (!truncate || reset->value <= truncate->value))
        return BodyCut{std::uint64_t(reset->value), true};
    if (truncate)
        return BodyCut{std::uint64_t(truncate->value), false};
    return std::nullopt;
}

bool FaultPlan::empty() const
{
    return _status.empty() && _resetAfter.empty() && _stall.empty() && _truncate.empty() &&
           !_garbageJson;
}
