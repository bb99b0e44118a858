#pragma once

#include <string>
#include <string_view>

// Entity tags of content files and the conditional request headers that carry them.
// A file's tag is strong: the quoted SHA-256 hex of its bytes, so a tag names one
// content exactly and a client may resume a download under it.
namespace EntityTag {

// "\"" + hex + "\"".
std::string ofDigest(std::string_view sha256Hex);

// Whether an If-None-Match value matches tag: "*", or a comma-separated list of
// entity tags, compared weakly (W/"x" matches "x"). A malformed value matches nothing.
bool noneMatchHits(std::string_view headerValue, std::string_view tag);

// Whether an If-Range value lets the range be served: a strong entity tag equal to
// tag. A weak tag or a date never does, and the whole file is sent instead.
bool rangeStillValid(std::string_view headerValue, std::string_view tag);

} // namespace EntityTag
