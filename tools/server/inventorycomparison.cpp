/*
 * Compares a device's file inventory with the server's content tree and writes the JSON reply as
 * text. answer() works in stages: it decodes the form, parses and checks the request, has
 * readInventory() build a DeviceInventory and compare() a Listing, and then writes that out.
 * Checks that fail before the comparison end the request with a 400 through badRequest().
 */
#include "inventorycomparison.h"

#include "contentdates.h"
#include "contenttree.h"
#include "formdecoder.h"
#include "jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

using DeviceFolder = std::map<std::string, std::optional<std::int64_t>>;
using DeviceInventory = std::map<std::string, DeviceFolder>;

// Plain text replaces the JSON content type that Reply has by default.
InventoryComparison::Reply badRequest(const std::string &message)
{
    return {400, message + "\n", "text/plain; charset=utf-8"};
}

// An inventory folder or the whole inventory: an object, or an empty array (what some
// serialisers make of an empty map).
bool isMapLike(const QJsonValue &v)
{
    return v.isObject() || (v.isArray() && v.toArray().isEmpty());
}

// Fills out from the device's JSON and returns what is wrong with it; an empty result means
// success. After a problem out may be partly filled and must not be used. One bad name refuses the
// whole inventory, not just its entry.
std::optional<std::string> readInventory(const QJsonObject &values, DeviceInventory &out)
{
    for (auto f = values.begin(); f != values.end(); ++f) {
        const std::string folder = f.key().toStdString();
        if (!ContentTree::isPlainName(folder))
            return "bad folder name in values: " + folder;
        if (!isMapLike(f.value()))
            return "values: folder " + folder + " is not an object";
        DeviceFolder &files = out[folder];
        // For the empty array that isMapLike() lets through, toObject() gives an empty object, so
        // the loop has nothing to do.
        const QJsonObject entries = f.value().toObject();
        for (auto e = entries.begin(); e != entries.end(); ++e) {
            const std::string file = e.key().toStdString();
            if (!ContentTree::isPlainName(file))
                return "bad file name in values: " + folder + "/" + file;
            // The name is kept even when its date is not text or cannot be read: compare() then
            // counts the file as outdated, and can still list it for deletion if the server lacks
            // it.
            files[file] = e.value().isString()
                              ? ContentDates::parseDeviceDate(e.value().toString().toStdString())
                              : std::nullopt;
        }
    }
    return std::nullopt;
}

// The result of compare(). The pointers in update refer to files owned by the tree, so the tree
// must outlive this object.
struct Listing
{
    std::map<std::string, std::vector<const ContentTree::File *>> update; // sorted by name
    std::map<std::string, std::vector<std::string>> remove;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
};

Listing compare(const ContentTree &tree, const DeviceInventory &device)
{
    Listing listing;
    for (const auto &[folderName, folder] : tree.folders()) {
        const auto deviceFolder = device.find(folderName);
        std::vector<std::pair<std::string, const ContentTree::File *>> listed;
        for (const auto &[name, file] : folder) {
            // Stays true unless a readable device date proves otherwise, so a missing folder, a
            // missing file and an unreadable date all lead to an update.
            bool outdated = true;
            if (deviceFolder != device.end()) {
                const auto entry = deviceFolder->second.find(name);
                // Strictly older: with equal minute keys the device's copy counts as current.
                if (entry != deviceFolder->second.end() && entry->second)
                    outdated = *entry->second < file.minuteKey;
            }
            if (outdated)
                listed.emplace_back(name, &file);
        }
        // Must come before update[folderName], which would create an empty entry; for the database
        // folder that entry would keep answer() from writing the empty text.
        if (listed.empty())
            continue;
        std::sort(listed.begin(), listed.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        auto &files = listing.update[folderName];
        for (const auto &[name, file] : listed) {
            files.push_back(file);
            listing.size += file->size;
            ++listing.count;
        }
    }
    // The device maps are ordered, so folders and names are listed in order without sorting here.
    for (const auto &[folderName, files] : device) {
        if (folderName == InventoryComparison::DATABASE_FOLDER)
            continue;
        for (const auto &[name, date] : files) {
            if (!tree.find(folderName, name))
                listing.remove[folderName].push_back(name);
        }
    }
    return listing;
}

std::string fileName(const ContentTree::File &file)
{
    // Without a "/", rfind() gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    return file.path.substr(file.path.rfind('/') + 1);
}

} // namespace

InventoryComparison::InventoryComparison(ContentTreeCache &tree, DigestCache &digests)
    : _tree(tree), _digests(digests)
{}

InventoryComparison::Reply InventoryComparison::answer(std::string_view formBody) const
{
    const auto form = FormDecoder::decodeForm(formBody);
    if (!form)
        return badRequest("malformed form data");
    const auto data = form->find("data");
    if (data == form->end())
        return badRequest("missing form variable \"data\"");

    QJsonParseError error{};
    const QJsonDocument request =
        QJsonDocument::fromJson(QByteArray::fromStdString(data->second), &error);
    if (error.error != QJsonParseError::NoError)
        return badRequest("data is not JSON: " + error.errorString().toStdString());
    if (!request.isObject())
        return badRequest("data is not a JSON object");
    const QJsonObject object = request.object();
    if (object.value(QLatin1String("action")).toString() != QLatin1String("compare"))
        return badRequest("unknown action (expected \"compare\")");
    const QString basepath = object.value(QLatin1String("basepath")).toString();
    // The path is accepted with or without its final slash.
    if (basepath != QLatin1String(BASE_PATH) && basepath != QLatin1String("/app/2014"))
        return badRequest("unknown basepath (expected \"/app/2014/\")");

    // The inventory may be JSON text inside a string or a nested object. The text form is parsed a
    // second time here, so that both go on as the same kind of value.
    QJsonValue values = object.value(QLatin1String("values"));
    if (values.isString()) {
        const QJsonDocument inner = QJsonDocument::fromJson(values.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return badRequest("values is not JSON: " + error.errorString().toStdString());
        values = inner.isObject() ? QJsonValue(inner.object()) : QJsonValue(inner.array());
    }
    if (!isMapLike(values))
        return badRequest("values is not a JSON object");
    DeviceInventory device;
    if (const auto problem = readInventory(values.toObject(), device))
        return badRequest(*problem);

    // Held in a variable until the reply is written, because the listing keeps bare pointers into
    // this tree.
    const std::shared_ptr<const ContentTree> tree = _tree.current();
    const Listing listing = compare(*tree, device);

    std::string out;
    // A rough estimate that saves regrowth: 10 files reserve 256 + 1200 = 1456 bytes. Longer
    // output still fits, since the string grows.
    out.reserve(256 + listing.count * 120);
    const auto appendFiles = [&](const std::vector<const ContentTree::File *> &files) {
        out += '{';
        bool first = true;
        for (const ContentTree::File *file : files) {
            if (!first)
                out += ',';
            first = false;
            JsonText::appendString(out, fileName(*file));
            out += ":{\"size\":" + std::to_string(file->size) + ",\"sha256\":";
            // Digests are requested only for the files listed, not for the whole tree.
            JsonText::appendString(out, _digests.sha256(*file));
            out += '}';
        }
        out += '}';
    };

    out += "{\"update\":{";
    bool first = true;
    bool databaseListed = false;
    for (const auto &[folder, files] : listing.update) {
        if (!first)
            out += ',';
        first = false;
        JsonText::appendString(out, folder);
        out += ':';
        appendFiles(files);
        databaseListed = databaseListed || folder == DATABASE_FOLDER;
    }
    // When nothing at all needs updating, first is still true, no comma is written and the part
    // reads "update":{"_database":""}.
    if (!databaseListed) {
        if (!first)
            out += ',';
        out += "\"_database\":\"\"";
    }
    out += "},\"delete\":{";
    first = true;
    for (const auto &[folder, names] : listing.remove) {
        if (!first)
            out += ',';
        first = false;
        JsonText::appendString(out, folder);
        out += ":[";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i)
                out += ',';
            JsonText::appendString(out, names[i]);
        }
        out += ']';
    }
    out += "},\"size\":" + std::to_string(listing.size) +
           ",\"filecount\":" + std::to_string(listing.count) + "}";
    return {200, std::move(out)};
}
