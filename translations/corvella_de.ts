<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CameraFrameSource</name>
    <message>
        <source>No camera was found on this device, so pictures cannot be scanned.</source>
        <translation>Auf diesem Gerät wurde keine Kamera gefunden, daher können keine Bilder gescannt werden.</translation>
    </message>
    <message>
        <source>The camera could not be started.</source>
        <translation>Die Kamera konnte nicht gestartet werden.</translation>
    </message>
</context>
<context>
    <name>CaseStudyComponentsPanel</name>
    <message>
        <source>Minimum Area Required</source>
        <translation>Benötigte Mindestfläche</translation>
    </message>
    <message>
        <source>Maximum Fall Height </source>
        <translation>Maximale Fallhöhe </translation>
    </message>
    <message>
        <source>This playstructure includes the following play components:</source>
        <translation>Diese Spielanlage umfasst die folgenden Spielelemente:</translation>
    </message>
    <message>
        <source>Colors Shown</source>
        <translation>Gezeigte Farben</translation>
    </message>
</context>
<context>
    <name>CaseStudyDetailsPanel</name>
    <message>
        <source>Playsystem Type</source>
        <translation>Spielsystem</translation>
    </message>
    <message>
        <source>Age Range</source>
        <translation>Altersgruppe</translation>
    </message>
    <message>
        <source>Approx. Price</source>
        <translation>Preis ca.</translation>
    </message>
    <message>
        <source>Certification body&apos;s web site</source>
        <translation>Website der Zertifizierungsstelle</translation>
    </message>
    <message>
        <source>Partner&apos;s web site</source>
        <translation>Website des Partners</translation>
    </message>
</context>
<context>
    <name>CaseStudyNotice</name>
    <message>
        <source>This design could not be opened.</source>
        <translation>Dieser Entwurf konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>It is not in the catalogue.</source>
        <extracomment>The reason after &quot;This design could not be opened.&quot;</extracomment>
        <translation>Er ist nicht im Katalog.</translation>
    </message>
    <message>
        <source>Its main picture is missing from the catalogue.</source>
        <extracomment>The reason after &quot;This design could not be opened.&quot;</extracomment>
        <translation>Sein Hauptbild fehlt im Katalog.</translation>
    </message>
    <message>
        <source>The catalogue could not be read.</source>
        <extracomment>The reason after &quot;This design could not be opened.&quot;</extracomment>
        <translation>Der Katalog konnte nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>CaseStudySections</name>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>Components</source>
        <translation>Elemente</translation>
    </message>
    <message>
        <source>Related</source>
        <translation>Ähnliche</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
</context>
<context>
    <name>ContactPanel</name>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
</context>
<context>
    <name>DocumentPane</name>
    <message>
        <source>Documents cannot be shown: this part of the application is missing. Please reinstall the application.</source>
        <translation>Dokumente können nicht angezeigt werden: Dieser Teil der Anwendung fehlt. Bitte installieren Sie die Anwendung neu.</translation>
    </message>
</context>
<context>
    <name>ExploreGrouping</name>
    <message>
        <source>Featured Designs</source>
        <translation>Ausgewählte Entwürfe</translation>
    </message>
    <message>
        <source>5-12 Years</source>
        <translation>5–12 Jahre</translation>
    </message>
    <message>
        <source>2-5 Years</source>
        <translation>2–5 Jahre</translation>
    </message>
    <message>
        <source>6-23 Months</source>
        <translation>6–23 Monate</translation>
    </message>
</context>
<context>
    <name>GalleryThumbnail</name>
    <message>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
</context>
<context>
    <name>GalleryVideoRenderer</name>
    <message>
        <source>Play video</source>
        <translation>Video abspielen</translation>
    </message>
</context>
<context>
    <name>ImageFrameSource</name>
    <message>
        <source>There are no pictures to play as camera frames in %1.</source>
        <extracomment>Shown on the scan screen; %1 is a folder</extracomment>
        <translation>In %1 gibt es keine Bilder, die als Kamerabilder abgespielt werden können.</translation>
    </message>
    <message>
        <source>%1 is neither a picture nor a video.</source>
        <translation>%1 ist weder ein Bild noch ein Video.</translation>
    </message>
    <message>
        <source>There is nothing to play as camera frames at %1.</source>
        <translation>Unter %1 gibt es nichts, was als Kamerabilder abgespielt werden kann.</translation>
    </message>
    <message>
        <source>The video %1 cannot be played: %2</source>
        <extracomment>%1 is a video file, %2 the reason the media system gives</extracomment>
        <translation>Das Video %1 kann nicht abgespielt werden: %2</translation>
    </message>
    <message>
        <source>None of the pictures at %1 can be read.</source>
        <translation>Keines der Bilder unter %1 kann gelesen werden.</translation>
    </message>
</context>
<context>
    <name>InfoPanel</name>
    <message>
        <source>Information</source>
        <translation>Informationen</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Updates suchen</translation>
    </message>
    <message>
        <source>Scan a picture</source>
        <translation>Bild scannen</translation>
    </message>
    <message>
        <source>Offline mode</source>
        <translation>Offline-Modus</translation>
    </message>
    <message>
        <source>Ask before downloading</source>
        <translation>Vor Download fragen</translation>
    </message>
    <message>
        <source>Show prices</source>
        <translation>Preise anzeigen</translation>
    </message>
    <message>
        <source>Approximate prices</source>
        <translation>Ungefähre Preise</translation>
    </message>
</context>
<context>
    <name>MediaViewer</name>
    <message>
        <source>Videos cannot be played: this part of the application is missing. Please reinstall the application.</source>
        <translation>Videos können nicht abgespielt werden: Dieser Teil der Anwendung fehlt. Bitte installieren Sie die Anwendung neu.</translation>
    </message>
</context>
<context>
    <name>PictureButton</name>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Replay</source>
        <translation>Erneut abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
</context>
<context>
    <name>RelatedPlaygroundRenderer</name>
    <message>
        <source>Design No.</source>
        <translation>Entwurf Nr.</translation>
    </message>
    <message>
        <source>Approx. Price</source>
        <translation>Preis ca.</translation>
    </message>
</context>
<context>
    <name>ScanButton</name>
    <message>
        <source>Scan</source>
        <extracomment>The scan screen&apos;s button that starts a scan</extracomment>
        <translation>Scannen</translation>
    </message>
</context>
<context>
    <name>ScanMissingPanel</name>
    <message>
        <source>Scanning is not available: this part of the application is missing. Please reinstall the application.</source>
        <translation>Scannen ist nicht verfügbar: Dieser Teil der Anwendung fehlt. Bitte installieren Sie die Anwendung neu.</translation>
    </message>
</context>
<context>
    <name>ScanPanel</name>
    <message>
        <source>Pricing is now enabled. You may turn pricing on/off via the Info section.</source>
        <translation>Preise sind jetzt freigeschaltet. Sie können Preise im Bereich Info ein- und ausschalten.</translation>
    </message>
    <message>
        <source>Could not detect a playground image. Please scan again.</source>
        <translation>Es wurde kein Spielplatzbild erkannt. Bitte scannen Sie erneut.</translation>
    </message>
    <message>
        <source>Hold a printed picture of a playground in front of the camera, then tap Scan.</source>
        <translation>Halten Sie ein gedrucktes Bild eines Spielplatzes vor die Kamera und tippen Sie dann auf Scannen.</translation>
    </message>
</context>
<context>
    <name>SearchChoices</name>
    <message>
        <source>Age Range</source>
        <translation>Altersgruppe</translation>
    </message>
    <message>
        <source>5-12 Years</source>
        <translation>5–12 Jahre</translation>
    </message>
    <message>
        <source>2-5 Years</source>
        <translation>2–5 Jahre</translation>
    </message>
    <message>
        <source>6-23 Months</source>
        <translation>6–23 Monate</translation>
    </message>
    <message>
        <source>All Ages</source>
        <translation>Alle Altersgruppen</translation>
    </message>
    <message>
        <source>Playsystem</source>
        <translation>Spielsystem</translation>
    </message>
    <message>
        <source>Any Playsystem</source>
        <translation>Jedes Spielsystem</translation>
    </message>
    <message>
        <source>Solution Type</source>
        <translation>Lösungsart</translation>
    </message>
    <message>
        <source>All Types</source>
        <translation>Alle Arten</translation>
    </message>
</context>
<context>
    <name>SearchClearButton</name>
    <message>
        <source>Clear All</source>
        <translation>Alles löschen</translation>
    </message>
</context>
<context>
    <name>SearchKeywordField</name>
    <message>
        <source>Search Keyword or Design #</source>
        <translation>Suchbegriff oder Entwurf Nr.</translation>
    </message>
</context>
<context>
    <name>SearchPanel</name>
    <message>
        <source>Any price</source>
        <translation>Jeder Preis</translation>
    </message>
    <message>
        <source>%1 and up</source>
        <extracomment>The price slider&apos;s caption when only a lowest price is set; %1 is that price</extracomment>
        <translation>ab %1</translation>
    </message>
    <message>
        <source>Up to %1</source>
        <extracomment>The price slider&apos;s caption when only a highest price is set; %1 is that price</extracomment>
        <translation>bis %1</translation>
    </message>
    <message>
        <source>No designs match your search</source>
        <translation>Keine Entwürfe passen zu Ihrer Suche</translation>
    </message>
    <message>
        <source>Try another word, or fewer filters.</source>
        <translation>Versuchen Sie ein anderes Wort oder weniger Filter.</translation>
    </message>
    <message>
        <source>Lowest price</source>
        <translation>Niedrigster Preis</translation>
    </message>
    <message>
        <source>Highest price</source>
        <translation>Höchster Preis</translation>
    </message>
</context>
<context>
    <name>ShareButton</name>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
</context>
<context>
    <name>SideBarNav</name>
    <message>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Explore</source>
        <translation>Entdecken</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>Catalogue</source>
        <translation>Katalog</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>SidePanel</name>
    <message>
        <source>Information</source>
        <translation>Informationen</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
</context>
<context>
    <name>SliderButton</name>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>StartupNotice</name>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Corvella cannot save to this device</source>
        <translation>Corvella kann auf diesem Gerät nicht speichern</translation>
    </message>
    <message>
        <source>It shows the catalogue it was installed with, and keeps no updates or settings until this is put right.</source>
        <translation>Es zeigt den Katalog, mit dem es installiert wurde, und behält keine Updates oder Einstellungen, bis dies behoben ist.</translation>
    </message>
    <message>
        <source>The catalogue cannot be opened</source>
        <translation>Der Katalog kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Corvella has no catalogue to show. Reinstalling it restores the catalogue it comes with.</source>
        <translation>Corvella hat keinen Katalog zum Anzeigen. Eine Neuinstallation stellt den mitgelieferten Katalog wieder her.</translation>
    </message>
</context>
<context>
    <name>SystemServices</name>
    <message>
        <source>No e-mail app on this device can send this message.</source>
        <translation>Keine E-Mail-App auf diesem Gerät kann diese Nachricht senden.</translation>
    </message>
    <message>
        <source>This device cannot place calls.</source>
        <translation>Dieses Gerät kann keine Anrufe tätigen.</translation>
    </message>
    <message>
        <source>No app on this device can open this file.</source>
        <translation>Keine App auf diesem Gerät kann diese Datei öffnen.</translation>
    </message>
    <message>
        <source>No web browser on this device can open this page.</source>
        <translation>Kein Webbrowser auf diesem Gerät kann diese Seite öffnen.</translation>
    </message>
</context>
<context>
    <name>UpdateManager</name>
    <message>
        <source>Not enough free space: %1 MB needed, %2 MB free.</source>
        <extracomment>Shown in the update dialog; %1 and %2 are megabytes with one decimal</extracomment>
        <translation>Nicht genug freier Speicher: %1 MB benötigt, %2 MB frei.</translation>
    </message>
</context>
<context>
    <name>UpdatePopup</name>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Checking for updates</source>
        <translation>Suche nach Updates</translation>
    </message>
    <message>
        <source>Corvella is comparing its catalogue with the content server.</source>
        <translation>Corvella vergleicht seinen Katalog mit dem Inhaltsserver.</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Update verfügbar</translation>
    </message>
    <message>
        <source>Download needed</source>
        <translation>Download erforderlich</translation>
    </message>
    <message>
        <source>New app version needed</source>
        <translation>Neue App-Version erforderlich</translation>
    </message>
    <message>
        <source>The latest catalogue needs a newer version of Corvella. Please update the app from your app store; until then the designs you have stay available.</source>
        <translation>Der neueste Katalog braucht eine neuere Version von Corvella. Bitte aktualisieren Sie die App über Ihren App-Store; bis dahin bleiben Ihre vorhandenen Entwürfe verfügbar.</translation>
    </message>
    <message>
        <source>Downloading the file</source>
        <translation>Datei wird heruntergeladen</translation>
    </message>
    <message>
        <source>Downloading the update</source>
        <translation>Update wird heruntergeladen</translation>
    </message>
    <message>
        <source>Hide this to keep browsing; the download goes on.</source>
        <translation>Blenden Sie dies aus, um weiter zu stöbern; der Download läuft weiter.</translation>
    </message>
    <message>
        <source>Update finished</source>
        <translation>Update beendet</translation>
    </message>
    <message>
        <source>Update complete</source>
        <translation>Update abgeschlossen</translation>
    </message>
    <message>
        <source>The catalogue is up to date.</source>
        <translation>Der Katalog ist auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>Catalogue up to date</source>
        <translation>Katalog aktuell</translation>
    </message>
    <message>
        <source>Corvella already has the latest designs.</source>
        <translation>Corvella hat bereits die neuesten Entwürfe.</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download fehlgeschlagen</translation>
    </message>
    <message>
        <source>The file could not be downloaded. Please try again when you are online.</source>
        <translation>Die Datei konnte nicht heruntergeladen werden. Bitte versuchen Sie es erneut, wenn Sie online sind.</translation>
    </message>
    <message>
        <source>Update stopped</source>
        <translation>Update abgebrochen</translation>
    </message>
    <message>
        <source>The update could not be downloaded. Corvella will offer it again at the next check.</source>
        <translation>Das Update konnte nicht heruntergeladen werden. Corvella bietet es bei der nächsten Prüfung erneut an.</translation>
    </message>
    <message>
        <source>No answer from the server</source>
        <translation>Keine Antwort vom Server</translation>
    </message>
    <message>
        <source>The content server could not be reached. Corvella will try again later; the catalogue stays as it is.</source>
        <translation>Der Inhaltsserver war nicht erreichbar. Corvella versucht es später erneut; der Katalog bleibt, wie er ist.</translation>
    </message>
    <message>
        <source>Unable to update</source>
        <translation>Update nicht möglich</translation>
    </message>
</context>
<context>
    <name>UpdatePopupText</name>
    <message>
        <source>January</source>
        <translation>Januar</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Februar</translation>
    </message>
    <message>
        <source>March</source>
        <translation>März</translation>
    </message>
    <message>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Juni</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Juli</translation>
    </message>
    <message>
        <source>August</source>
        <translation>August</translation>
    </message>
    <message>
        <source>September</source>
        <translation>September</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Oktober</translation>
    </message>
    <message>
        <source>November</source>
        <translation>November</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Dezember</translation>
    </message>
    <message>
        <source>Corvella has found updated content.</source>
        <translation>Corvella hat aktualisierte Inhalte gefunden.</translation>
    </message>
    <message>
        <source>Total Update Size - %1 MB</source>
        <extracomment>%1 is the size in megabytes, with up to three decimals</extracomment>
        <translation>Gesamtgröße des Updates – %1 MB</translation>
    </message>
    <message>
        <source>Click Continue if you would like to download.</source>
        <translation>Tippen Sie auf Weiter, wenn Sie herunterladen möchten.</translation>
    </message>
    <message>
        <source>Corvella requires this content to be downloaded.</source>
        <translation>Corvella muss diesen Inhalt herunterladen.</translation>
    </message>
    <message>
        <source>(Once downloaded it will be available permanently.)</source>
        <translation>(Einmal heruntergeladen, bleibt er dauerhaft verfügbar.)</translation>
    </message>
    <message>
        <source> Click Continue if you would like to download.</source>
        <translation> Tippen Sie auf Weiter, wenn Sie herunterladen möchten.</translation>
    </message>
    <message>
        <source>%1 %2, %3</source>
        <extracomment>A day: %1 the month&apos;s name, %2 the day of the month, %3 the year (&quot;March 11, 2016&quot;)</extracomment>
        <translation>%2. %1 %3</translation>
    </message>
    <message>
        <source>Corvella has been unable to update.</source>
        <translation>Corvella konnte nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>Corvella has been unable to update since %1.</source>
        <translation>Corvella konnte seit dem %1 nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>You can check for updates manually via the Info page once you are online.</source>
        <translation>Sobald Sie online sind, können Sie auf der Info-Seite selbst nach Updates suchen.</translation>
    </message>
    <message>
        <source>1 file could not be downloaded; it will be tried again at the next check.</source>
        <translation>1 Datei konnte nicht heruntergeladen werden; sie wird bei der nächsten Prüfung erneut versucht.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be downloaded; they will be tried again at the next check.</source>
        <translation>
            <numerusform>%n Datei konnte nicht heruntergeladen werden; sie wird bei der nächsten Prüfung erneut versucht.</numerusform>
            <numerusform>%n Dateien konnten nicht heruntergeladen werden; sie werden bei der nächsten Prüfung erneut versucht.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UpdateProgressMark</name>
    <message>
        <source>Update progress</source>
        <translation>Update-Fortschritt</translation>
    </message>
</context>
<context>
    <name>VideoPlayButton</name>
    <message>
        <source>Play video</source>
        <translation>Video abspielen</translation>
    </message>
</context>
<context>
    <name>VideosResult</name>
    <message>
        <source>Learn more</source>
        <translation>Mehr erfahren</translation>
    </message>
</context>
</TS>
