#include "serveroptions.h"

#include <charconv>
#include <cstring>

namespace {

bool toNumber(const std::string &text, long long min, long long max, long long &out)
{
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= min && out <= max;
}

} // namespace

std::optional<ServerOptions> ServerOptions::parse(int argc, char **argv, std::string &error)
{
    ServerOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        const auto next = [&]() -> bool {
            if (inlineValue)
                return true;
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--quiet") {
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
            if (!toNumber(value, 1, 1ll << 40, n)) {
                error = "--max-body takes a byte count";
                return std::nullopt;
            }
            o.maxBodyBytes = std::size_t(n);
        } else {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    if (!o.help && o.root.empty()) {
        error = "--root APPDIR is required";
        return std::nullopt;
    }
    return o;
}

std::string ServerOptions::helpText()
{
    return R"(Usage: corvella-content-server --root APPDIR [options]

Serves the content tree APPDIR/app/2014/ to the Corvella app: the version gate,
the inventory comparison and the content files.

Options:
  --root APPDIR                 folder that holds app/2014/ (required)
  --host ADDR                   address to bind (default 127.0.0.1)
  --port N                      port (default 8642); 0 picks a free one
  --major-version-required N    answer of GET /metadata.json (default 1)
  --threads N                   request threads (default: from the processor count)
  --max-body BYTES              largest request body accepted (default 67108864)
  --quiet                       no access log
  -h, --help                    this text

The first line on standard output is "listening on http://HOST:PORT".
The access log goes to standard error. SIGINT or SIGTERM stops the server once
the replies under way have been sent (at most 10 s).

Requests:
  GET  /metadata.json               {"metadata":{"major_version_required":N}}
  POST /compareFilesController.php  form variable "data": {"action":"compare",
                                    "basepath":"/app/2014/","values":"<inventory>"}
  GET  /app/2014/FOLDER/FILE        the file (Range supported; 416 for a range that
                                    starts past the end); 404 when missing, 400 for
                                    a path that tries to leave the root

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
}
