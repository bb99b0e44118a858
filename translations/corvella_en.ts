<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>CameraFrameSource</name>
    <message>
        <source>No camera was found on this device, so pictures cannot be scanned.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseStudyComponentsPanel</name>
    <message>
        <source>Minimum Area Required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum Fall Height </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This playstructure includes the following play components:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colors Shown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseStudyDetailsPanel</name>
    <message>
        <source>Playsystem Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Age Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Approx. Price</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certification body&apos;s web site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Partner&apos;s web site</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseStudyNotice</name>
    <message>
        <source>This design could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is not in the catalogue.</source>
        <extracomment>The reason after &quot;This design could not be opened.&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its main picture is missing from the catalogue.</source>
        <extracomment>The reason after &quot;This design could not be opened.&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The catalogue could not be read.</source>
        <extracomment>The reason after &quot;This design could not be opened.&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CaseStudySections</name>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Videos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Components</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Related</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContactPanel</name>
    <message>
        <source>Contact</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DocumentPane</name>
    <message>
        <source>Documents cannot be shown: this part of the application is missing. Please reinstall the application.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExploreGrouping</name>
    <message>
        <source>Featured Designs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5-12 Years</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2-5 Years</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6-23 Months</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GalleryThumbnail</name>
    <message>
        <source>Photo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GalleryVideoRenderer</name>
    <message>
        <source>Play video</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImageFrameSource</name>
    <message>
        <source>There are no pictures to play as camera frames in %1.</source>
        <extracomment>Shown on the scan screen; %1 is a folder</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is neither a picture nor a video.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is nothing to play as camera frames at %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The video %1 cannot be played: %2</source>
        <extracomment>%1 is a video file, %2 the reason the media system gives</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None of the pictures at %1 can be read.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InfoPanel</name>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan a picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask before downloading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show prices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Approximate prices</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MediaViewer</name>
    <message>
        <source>Videos cannot be played: this part of the application is missing. Please reinstall the application.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PictureButton</name>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RelatedPlaygroundRenderer</name>
    <message>
        <source>Design No.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Approx. Price</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanButton</name>
    <message>
        <source>Scan</source>
        <extracomment>The scan screen&apos;s button that starts a scan</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanMissingPanel</name>
    <message>
        <source>Scanning is not available: this part of the application is missing. Please reinstall the application.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanPanel</name>
    <message>
        <source>Pricing is now enabled. You may turn pricing on/off via the Info section.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not detect a playground image. Please scan again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold a printed picture of a playground in front of the camera, then tap Scan.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchChoices</name>
    <message>
        <source>Age Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5-12 Years</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2-5 Years</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6-23 Months</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Ages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playsystem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any Playsystem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Solution Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Types</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchClearButton</name>
    <message>
        <source>Clear All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchKeywordField</name>
    <message>
        <source>Search Keyword or Design #</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchPanel</name>
    <message>
        <source>Any price</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and up</source>
        <extracomment>The price slider&apos;s caption when only a lowest price is set; %1 is that price</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up to %1</source>
        <extracomment>The price slider&apos;s caption when only a highest price is set; %1 is that price</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No designs match your search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try another word, or fewer filters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lowest price</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highest price</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShareButton</name>
    <message>
        <source>Share</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SideBarNav</name>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Videos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catalogue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SidePanel</name>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SliderButton</name>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartupNotice</name>
    <message>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella cannot save to this device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It shows the catalogue it was installed with, and keeps no updates or settings until this is put right.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The catalogue cannot be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella has no catalogue to show. Reinstalling it restores the catalogue it comes with.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemServices</name>
    <message>
        <source>No e-mail app on this device can send this message.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This device cannot place calls.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No app on this device can open this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No web browser on this device can open this page.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateManager</name>
    <message>
        <source>Not enough free space: %1 MB needed, %2 MB free.</source>
        <extracomment>Shown in the update dialog; %1 and %2 are megabytes with one decimal</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatePopup</name>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella is comparing its catalogue with the content server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New app version needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The latest catalogue needs a newer version of Corvella. Please update the app from your app store; until then the designs you have stay available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading the update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide this to keep browsing; the download goes on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The catalogue is up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catalogue up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella already has the latest designs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file could not be downloaded. Please try again when you are online.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be downloaded. Corvella will offer it again at the next check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No answer from the server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The content server could not be reached. Corvella will try again later; the catalogue stays as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to update</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatePopupText</name>
    <message>
        <source>January</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>February</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>March</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>April</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>May</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>June</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>July</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>August</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>September</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>October</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>November</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>December</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella has found updated content.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Update Size - %1 MB</source>
        <extracomment>%1 is the size in megabytes, with up to three decimals</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click Continue if you would like to download.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella requires this content to be downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(Once downloaded it will be available permanently.)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Click Continue if you would like to download.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2, %3</source>
        <extracomment>A day: %1 the month&apos;s name, %2 the day of the month, %3 the year (&quot;March 11, 2016&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella has been unable to update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvella has been unable to update since %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can check for updates manually via the Info page once you are online.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 file could not be downloaded; it will be tried again at the next check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be downloaded; they will be tried again at the next check.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UpdateProgressMark</name>
    <message>
        <source>Update progress</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VideoPlayButton</name>
    <message>
        <source>Play video</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VideosResult</name>
    <message>
        <source>Learn more</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
