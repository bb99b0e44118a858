/*
 * Gives the rest of the program shared names as constants and screen metrics as variables. The
 * metrics belong together and are changed as a set by setScreenSize(), so code that reads them
 * earlier sees the defaults.
 */
#pragma once

#include <QString>

// Navigation state names, case-study view names and the screen metrics. The metrics
// hold the designed 1024x768 defaults until the application is placed on screen.
struct Constants
{
    static inline const QString PANEL_HOME = QStringLiteral("panel_home");
    static inline const QString PANEL_EXPLORE = QStringLiteral("panel_explore");
    static inline const QString PANEL_SCAN = QStringLiteral("panel_scan");
    static inline const QString PANEL_SEARCH = QStringLiteral("panel_search");
    static inline const QString PANEL_VIDEOS = QStringLiteral("panel_videos");
    static inline const QString PANEL_INFO = QStringLiteral("panel_info");
    static inline const QString PANEL_CONTACT = QStringLiteral("panel_contact");
    static inline const QString PANEL_CASE_STUDY = QStringLiteral("panel_case_study");

    static inline const QString STUDY_HOME = QStringLiteral("study_home");
    static inline const QString STUDY_DETAILS = QStringLiteral("study_details");
    static inline const QString STUDY_GALLERY = QStringLiteral("study_gallery");
    static inline const QString STUDY_RELATED = QStringLiteral("study_related");
    static inline const QString STUDY_VIDEOS = QStringLiteral("study_videos");
    static inline const QString STUDY_COMPONENTS = QStringLiteral("study_components");

    static inline constexpr int SIDEBAR_WIDTH = 55;
    static inline constexpr int DESIGN_HEIGHT = 768;

    static inline int SCREEN_WIDTH_FULL = 1024;
    // The full width less the sidebar: 1024 - 55 = 969.
    static inline int SCREEN_WIDTH = 969;
    static inline int SCREEN_HEIGHT = 768;
    static inline double SCREEN_SCALE = 1.0;

    // Sets the metrics from the real screen size.
    static void setScreenSize(int width, int height)
    {
        // The sidebar is taken off at its fixed 55 pixels, not scaled, and the scale follows the
        // width alone. A screen of 2048x1536 gives a content width of 1993 and a scale of 2.0;
        // another height would leave the scale at 2.0.
        SCREEN_WIDTH_FULL = width;
        SCREEN_WIDTH = width - SIDEBAR_WIDTH;
        SCREEN_HEIGHT = height;
        SCREEN_SCALE = double(width) / 1024.0;
    }
    static void resetScreenSize() { setScreenSize(1024, 768); }
};
