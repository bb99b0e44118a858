#include "detail/casestudysections.h"

#include "core/constants.h"

namespace CaseStudySections {

const QList<Section> &all()
{
    static const QList<Section> table = {
        {HOME, Constants::STUDY_HOME, "detail/study_home.svg", "Home", "study_home_btn"},
        {DETAILS, Constants::STUDY_DETAILS, "detail/study_details.svg", "Details",
         "study_details_btn"},
        {GALLERY, Constants::STUDY_GALLERY, "detail/study_gallery.svg", "Gallery",
         "study_gallery_btn"},
        {VIDEOS, Constants::STUDY_VIDEOS, "detail/study_videos.svg", "Videos", "study_videos_btn"},
        {COMPONENTS, Constants::STUDY_COMPONENTS, "detail/study_components.svg", "Components",
         "study_components_btn"},
        {RELATED, Constants::STUDY_RELATED, "detail/study_related.svg", "Related",
         "study_related_btn"},
        {SHARE, QString(), "detail/share.svg", "Share", "share_btn"},
    };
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
    return {};
}

} // namespace CaseStudySections
