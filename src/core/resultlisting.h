#pragma once

#include <QStringList>

// A screen that shows designs as results of something the user asked (the search and
// scan screens). The script command "results" asks the listing on show for its rows:
// it prints "result: DESIGN_ID" for each row, in order, then "results: N". Every row
// counts, also one whose tile is not built at the moment.
//
// Listings register themselves while they exist; the shown one is the first that says
// it is on show.
class ResultListing
{
public:
    ResultListing();
    virtual ~ResultListing();
    ResultListing(const ResultListing &) = delete;
    ResultListing &operator=(const ResultListing &) = delete;

    // The design id of every result row, in order.
    virtual QStringList resultIds() const = 0;
    // The listing is on the screen now.
    virtual bool isListingShown() const = 0;

    // The listing on show, or nullptr.
    static ResultListing *shown();

    // Adds "results" to the script commands.
    static void addScriptCommand();
};
