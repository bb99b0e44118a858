#pragma once

#include "contenttreecache.h"
#include "digestcache.h"

#include <string>
#include <string_view>

// Answers the app's comparison request: the form variable "data" holds a JSON object
// with "action" "compare", "basepath" "/app/2014/" and "values", the device's
// inventory (folder -> file -> local date text) as JSON text.
//
// The rule: a server file goes under "update" when the device lacks it or the device's
// date is older than the file's modification time, both taken to the minute in the
// server's local time zone (the device sends no seconds); an unreadable device date
// counts as older. A device file the server lacks goes under "delete", except in
// "_database": the database is only ever replaced, never removed. "_database" under
// "update" is the empty text when the database is current. "size" and "filecount"
// count the files listed under "update". Each listed file's value is
// {"size": bytes, "sha256": hex}.
class InventoryComparison
{
public:
    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    InventoryComparison(ContentTreeCache &tree, DigestCache &digests);

    // formBody is the undecoded request body.
    Reply answer(std::string_view formBody) const;

    static constexpr const char *DATABASE_FOLDER = "_database";
    static constexpr const char *BASE_PATH = "/app/2014/";

private:
    ContentTreeCache &_tree;
    DigestCache &_digests;
};
