/*
 * Turns the command line into a ServerOptions value and writes the help and version texts. parse()
 * walks the arguments once and takes each option to its own branch, which fetches a value through
 * next() or refuses one through noValue(). The plain numeric options then go through toNumber()
 * with their own limits. The first problem ends the walk with an empty result and a message in
 * error, which main() prints before it exits with 2. When a plain option is repeated, the last
 * value counts.
 */
#include "serveroptions.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <thread>

namespace {

// Accepts text only if the whole of it is one decimal number from min to max, both included.
// from_chars takes no leading space or plus sign, so " 80" and "+80" fail; "80x" fails because ptr
// stops before end, and an empty text or a number too large for long long fails through ec. "-1"
// does parse and is refused by the lower limit the callers pass. out may hold an out-of-range
// number after a failure, so it must not be used then.
bool toNumber(const std::string &text, long long min, long long max, long long &out)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= min && out <= max;
}

} // namespace

int ServerOptions::defaultThreads()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0 when the number is not known, which the line above turns
    // into one core. The floor of 256 applies up to 32 cores (8 * 32 = 256); 64 cores give 512.
    return int(std::max(256u, 8 * cores));
}

std::string ServerOptions::versionText()
{
    return std::string("corvella-content-server ") + CORVELLA_SERVER_VERSION + "\n";
}

std::optional<ServerOptions> ServerOptions::parse(int argc, char **argv, std::string &error)
{
    // Options not named on the command line keep the initial values of this object.
    ServerOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Only arguments that start with "--" are split, and at the first "=": "--root=/srv/a=b"
        // gives the value "/srv/a=b", while "-h=x" stays whole and ends as an unknown argument. A
        // value given as an argument of its own is not split, because next() steps over it.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            // The value has to be copied out before arg is cut down to the option's name.
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Makes sure value holds the option's value; false, with error set, when there is none. A
        // value after "=" is used even if empty, so "--port=" does not swallow the following
        // argument but leaves an empty text for toNumber() to refuse. Otherwise the next argument
        // is taken as it stands, even one that begins with "--".
        const auto next = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // Advancing i here keeps the loop from reading the value as an option.
            value = argv[++i];
            return true;
        };
        // For switches: "--quiet=1" is reported as an error instead of the value being dropped
        // silently.
        const auto noValue = [&]() -> bool {
            if (inlineValue)
                error = arg + " takes no value";
            return !inlineValue;
        };
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            if (!noValue())
                return std::nullopt;
            // Parsing goes on after this switch, so a bad argument later in the line still gives
            // an error and not the help text.
            o.help = true;
        } else if (arg == "--version") {
            if (!noValue())
                return std::nullopt;
            o.version = true;
        } else if (arg == "--quiet") {
            if (!noValue())
                return std::nullopt;
            o.accessLog = false;
        } else if (arg == "--root") {
            if (!next())
                return std::nullopt;
            o.root = value;
        } else if (arg == "--host") {
            if (!next())
                return std::nullopt;
            o.host = value;
        } else if (arg == "--port") {
            if (!next())
                return std::nullopt;
            if (!toNumber(value, 0, 65535, n)) {
                error = "--port takes a number from 0 to 65535";
                return std::nullopt;
            }
            // The limits checked above keep n within int, so the cast loses nothing. The other int
            // options rely on their limits in the same way.
            o.port = int(n);
        } else if (arg == "--major-version-required") {
            if (!next())
                return std::nullopt;
            if (!toNumber(value, 0, 1000000, n)) {
                error = "--major-version-required takes a number";
                return std::nullopt;
            }
            o.majorVersionRequired = int(n);
        } else if (arg == "--threads") {
            if (!next())
                return std::nullopt;
            if (!toNumber(value, 1, 4096, n)) {
                error = "--threads takes a number from 1 to 4096";
                return std::nullopt;
            }
            o.threads = int(n);
        } else if (arg == "--max-body") {
            if (!next())
                return std::nullopt;
            // The upper limit is 1 TiB. The ll suffix is needed, since a 32-bit int cannot be
            // shifted by 40.
            if (!toNumber(value, 1, 1ll << 40, n)) {
                error = "--max-body takes a byte count";
                return std::nullopt;
            }
            o.maxBodyBytes = std::size_t(n);
        } else if (arg == "--request-timeout") {
            if (!next())
                return std::nullopt;
            if (!toNumber(value, 1, 3600, n)) {
                error = "--request-timeout takes seconds from 1 to 3600";
                return std::nullopt;
            }
            o.requestTimeoutSeconds = int(n);
        } else if (arg == "--idle-timeout") {
            if (!next())
                return std::nullopt;
            if (!toNumber(value, 1, 3600, n)) {
                error = "--idle-timeout takes seconds from 1 to 3600";
                return std::nullopt;
            }
            o.idleTimeoutSeconds = int(n);
        } else if (arg == "--max-connections-per-address") {
            if (!next())
                return std::nullopt;
            if (!toNumber(value, 1, 100000, n)) {
                error = "--max-connections-per-address takes a number from 1 to 100000";
                return std::nullopt;
            }
            o.maxConnectionsPerAddress = int(n);
        } else if (arg == "--comparison-memory") {
            if (!next())
                return std::nullopt;
            if (!toNumber(value, 1, 1ll << 20, n)) {
                error = "--comparison-memory takes megabytes";
                return std::nullopt;
            }
            // Megabytes become bytes by the shift: 512 gives 536870912. The largest value
            // accepted, 1 << 20, gives 1 << 40 bytes, which needs a 64-bit std::size_t.
            o.comparisonMemoryBytes = std::size_t(n) << 20;
        } else if (FaultPlan::isFaultFlag(arg)) {
            // next() must come first: it fills value for add(), and when the value is missing its
            // message stays in error because add() is not called. Rules are added to o.faults
            // rather than stored over each other, so these flags can be repeated.
            if (!next() || !o.faults.add(arg, value, error))
                return std::nullopt;
        } else if (arg == "--fault-garbage-json") {
            // This fault is a plain switch without a rule, so it takes no value.
            if (!noValue())
                return std::nullopt;
            o.faults.setGarbageJson(true);
        } else {
            // arg has already lost any "=value" part, so "--foo=1" is reported as "--foo".
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    // Checked after the loop because --help and --version may stand anywhere in the line and make
    // --root unnecessary. "--root=" counts as missing, since it leaves root empty.
    if (!o.help && !o.version && o.root.empty()) {
        error = "--root APPDIR is required";
        return std::nullopt;
    }
    return o;
}

std::string ServerOptions::helpText()
{
    // Only the marks between "@" signs are filled in below. The other numbers are plain text and
    // have to be changed together with the code they describe, such as the 10 s that main() waits
    // at a stop.
    std::string text = R"(Usage: corvella-content-server --root APPDIR [options]

Serves the content tree APPDIR/app/2014/ to the Corvella app: the version gate,
the inventory comparison and the content files.

Options:
  --root APPDIR                 folder that holds app/2014/ (required)
  --host ADDR                   address to bind (default 127.0.0.1)
  --port N                      port (default 8642); 0 picks a free one
  --major-version-required N    answer of GET /metadata.json (default 1)
  --threads N                   request threads (default: 8 per processor, at
                                least 256; @THREADS@ here)
  --max-body BYTES              largest request body accepted (default 67108864)
  --request-timeout SECONDS     time a request's head and body may take to
                                arrive, from its first byte (default 30); a
                                request still incomplete then gets 408 and the
                                connection is closed
  --idle-timeout SECONDS        an open connection without a request is closed
                                after this time (default 5)
  --max-connections-per-address N
                                open connections one client address may hold
                                (default 128); one more is answered 503
  --comparison-memory MB        memory the comparisons under way may claim
                                together (default 512); a comparison claims
                                about eight times its body and waits while the
                                rest is claimed
  --quiet                       no access log (default: log to standard error)
  -h, --help                    this text
  --version                     the version line

Fault injection, for tests and demos (default: none). Each rule applies to the
requests whose decoded path matches GLOB, a shell pattern matched as the shell's
case statement matches ("*" also matches "/"), for example
/app/2014/_database/* or /compareFilesController.php. A flag may be given
several times; when rules of one kind match the same path, the first applies.
  --fault-status CODE:GLOB      answer CODE (200 to 599, not 204, 205 or 304)
                                with a short HTML page in place of the reply;
                                200 stands for an error page served as success
  --fault-reset-after BYTES:GLOB
                                send the headers with the full Content-Length
                                and BYTES bytes of the body, then reset the
                                connection (TCP RST); a shorter body is sent
                                whole
  --fault-truncate BYTES:GLOB   the same, but close the connection in order
                                (FIN) after BYTES bytes; when both match, the
                                smaller count applies
  --fault-stall MS:GLOB         wait MS milliseconds (at most @MAXSTALL@) before
                                each matching reply; a stop ends the wait
  --fault-garbage-json          the comparison answers 200 with a body that is
                                not JSON
Replies that carry an injected fault are marked in the access log.

The first line on standard output is "listening on http://HOST:PORT".
The access log goes to standard error. SIGINT or SIGTERM stops the server once
the replies under way have been sent (at most 10 s).

Exit status: 0 after --help, --version or a stop by SIGINT or SIGTERM; 1 when
serving fails at run time (the address cannot be bound); 2 for bad usage (an
unknown option, a bad value, no content folder below --root).

Requests:
  GET  /metadata.json               {"metadata":{"major_version_required":N}}
  POST /compareFilesController.php  form variable "data": {"action":"compare",
                                    "basepath":"/app/2014/","values":"<inventory>"}
  GET  /app/2014/FOLDER/FILE        the file (HEAD too); 404 when missing, 400 for
                                    a path that tries to leave the root

Connections: a connection waits for its request without holding a request
thread; a request head may be at most 64 KiB (431 beyond). At most 100 requests
are answered on one connection.

Files are regular files only (not FIFOs or devices) whose real path, symbolic
links followed, lies inside APPDIR/app/2014/; others are not listed by the
comparison and get 404.

Files carry a strong ETag, the quoted SHA-256 hex of their bytes:
  - If-None-Match with a matching tag (weak comparison), a list holding one, or
    "*" is answered 304 with the ETag and no body, for GET and HEAD;
  - Range is supported (206 with the ETag; 416 for a range that starts past the
    end); with If-Range the range is served only when the value is the file's
    current tag, otherwise the whole file comes with 200. Overlapping and nearly
    adjacent ranges are merged (parts in ascending order); a request for more
    than 16 separate parts, or for parts that together with their part headers
    would be at least the file, gets the whole file with 200.

Comparison rule (the inventory maps folder -> file -> device date, local time
"yyyy-MM-dd HH:mm:ss"):
  - a server file is listed under "update" when the device lacks it or the
    device's date is older than the file's modification time; both are taken to
    the minute in the server's local time zone, since devices send no seconds;
    a date that cannot be read counts as older;
  - a device file the server lacks is listed under "delete" (per folder, an
    array of names), except in "_database": the database is never deleted;
  - "_database" under "update" follows the same rule for the database file and
    is the empty text "" when the database is current;
  - "size" and "filecount" count the files listed under "update";
  - each listed file's value is {"size": BYTES, "sha256": "HEX"}.
  Hidden files (names starting with ".") are not content.

Bad input: malformed form data or JSON gets 400 with a short message; a body
over --max-body gets 413.
)";
    // Replaces the first occurrence of key only. The key must be present in the text: for a
    // missing one find() gives npos, and std::string::replace() then throws std::out_of_range.
    const auto replace = [&text](const std::string &key, const std::string &value) {
        text.replace(text.find(key), key.size(), value);
    };
    // Computed on the machine that prints the help, so the number shown is the one that applies
    // there.
    replace("@THREADS@", std::to_string(defaultThreads()));
    // Taken from the constant, so the help follows when that limit changes.
    replace("@MAXSTALL@", std::to_string(FaultPlan::MAX_STALL_MS));
    return text;
}
