#pragma once

#include <QString>

struct AppServices;

// Every tracking point of the application, as one call each. A screen calls the point
// at the moment named below; the hit follows the tracker's rule (AnalyticsTracker).
// DESIGN_ID is the design's design_id; ids keep their case here and are reported in
// lower case.
//
// | call                          | when                                          | category /
// action, target             |
// |-------------------------------|-----------------------------------------------|---------------------------------------|
// | appOpened()                   | start-up, after init() and forceDispatchHits() | "interaction"
// / "app-open", "landing-screen" | | appReopened()                 | each time the application
// becomes active again | "interaction" / "app-open", "reopen"  | | catalogueViewed()             |
// catalogue button tapped, before it opens      | "view-catalog" / "view-catalog", "view-catalog" |
// | playgroundViewed(id)          | each announcement of current_playground_data  |
// "view-playground" / same, id + "-view" | | playgroundShared(id)          | share button tapped,
// before the mail opens    | "share-playground" / same, id + "-share" | | contactLinkTapped(label)
// | contact link tapped, before it opens          | "contact-cta" / same, label + "-click" | |
// videoLaunched(id)             | a design's video started, or its download offered | "view-video"
// / same, id + "-video" | | documentOpened(id, mediaType) | gallery thumbnail of a type other than
// photo or video tapped, before the file opens | "view-" + type / same, id + "-" + type |
//
// For contactLinkTapped the label is the link's label as stored: HTML tags are taken out,
// then every white-space character becomes "-" and the whole is lower-cased. For
// documentOpened the media type is lower-cased.
namespace TrackingPoints {

void appOpened();
void appReopened();
void catalogueViewed();
void playgroundViewed(const QString &designId);
void playgroundShared(const QString &designId);
void contactLinkTapped(const QString &label);
void videoLaunched(const QString &designId);
void documentOpened(const QString &designId, const QString &mediaType);

// The label part of a contact link's target: "Sales <b>Office</b>" -> "sales-office".
QString contactLabel(const QString &label);

// The points the shell names through AppServices::track: "app_open", "app_reenter" and
// "view_catalog". False (and a log line) for any other name.
bool trackNamed(const QString &point);

// Fills in the shell's analytics services: start-up (init() then forceDispatchHits())
// and the named points.
void connectShell(AppServices &services);

} // namespace TrackingPoints
