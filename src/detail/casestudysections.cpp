/*
 * Holds one constant table that ties each section's key to its sub-state, artwork, label and
 * button name. keys() and stateOf() both read it through all(), so the order of the rows is the
 * order of the returned keys, and a new row reaches both.
 */
#include "detail/casestudysections.h"

#include "core/constants.h"

#include <QCoreApplication>

namespace CaseStudySections {

const QList<Section> &all()
{
    // Built on first use, once the application's translator is installed.
    static const QList<Section> table = {
        {HOME, Constants::STUDY_HOME, "detail/study_home.svg",
         QCoreApplication::translate("CaseStudySections", "Home"), "study_home_btn"},
        {DETAILS, Constants::STUDY_DETAILS, "detail/study_details.svg",
         QCoreApplication::translate("CaseStudySections", "Details"), "study_details_btn"},
        {GALLERY, Constants::STUDY_GALLERY, "detail/study_gallery.svg",
         QCoreApplication::translate("CaseStudySections", "Gallery"), "study_gallery_btn"},
        {VIDEOS, Constants::STUDY_VIDEOS, "detail/study_videos.svg",
         QCoreApplication::translate("CaseStudySections", "Videos"), "study_videos_btn"},
        {COMPONENTS, Constants::STUDY_COMPONENTS, "detail/study_components.svg",
         QCoreApplication::translate("CaseStudySections", "Components"), "study_components_btn"},
        {RELATED, Constants::STUDY_RELATED, "detail/study_related.svg",
         QCoreApplication::translate("CaseStudySections", "Related"), "study_related_btn"},
        {SHARE, QString(), "detail/share.svg",
         QCoreApplication::translate("CaseStudySections", "Share"), "share_btn"},
    };
    // Callers share this one table by reference. It is built once, so the labels keep the language
    // in force at the first call.
    return table;
}

QStringList keys()
{
    QStringList list;
    for (const Section &s : all())
        list << s.key;
    return list;
}

QString stateOf(const QString &key)
{
    for (const Section &s : all()) {
        if (s.key == key)
            return s.state;
    }
    // An unknown key gets the same empty answer as share, so the result alone cannot tell them
    // apart.
    return {};
}

} // namespace CaseStudySections
