# Build settings. Each is a cache variable (override with -DNAME=VALUE) compiled into
# one generated header; the application's command line can override each again.
set(CORVELLA_VERSION "1.6.8" CACHE STRING "Application version")
set(CORVELLA_BUILD_DATE "11MAR16" CACHE STRING "Build date shown in the version line")
set(CORVELLA_SERVER_URL "http://127.0.0.1:8642" CACHE STRING "Content server address (plain HTTP)")
set(CORVELLA_CATALOGUE_URL "https://catalogue.brantwells.example/publication/playgrounds" CACHE STRING "Online catalogue viewer's publication page")
set(CORVELLA_MAKER_URL "https://www.brantwells.example" CACHE STRING "Maker's web site")
set(CORVELLA_CERTIFICATION_URL "https://www.playsafety-cert.example" CACHE STRING "Certification body's web site")
set(CORVELLA_ANALYTICS_ID "UA-10000000-1" CACHE STRING "Analytics tracking identifier")
set(CORVELLA_ANALYTICS_PLATFORM "desktop" CACHE STRING "Analytics platform tag")
set(CORVELLA_ANALYTICS_ENDPOINT "http://127.0.0.1:8643/collect" CACHE STRING "Analytics collection endpoint")
set(CORVELLA_ANALYTICS_REPORTING "on" CACHE STRING "Usage reporting: on, or off to send and store nothing")
set(CORVELLA_MAINTENANCE_WORD "purge" CACHE STRING "Search screen's maintenance command word (five lower-case letters)")

configure_file(${CMAKE_CURRENT_LIST_DIR}/buildsettings.h.in
               ${CMAKE_BINARY_DIR}/generated/buildsettings.h @ONLY)
