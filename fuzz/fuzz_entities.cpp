// The entity decoder, on text as it comes from the content database.

#include "content/htmlentities.h"
#include "fuzzsupport.h"

#include <QString>

using FuzzSupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::silenceQtMessages();
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const QString decoded = HtmlEntities::decode(text);
    // Every reference is longer than what it stands for, and text without one is kept.
    require(decoded.size() <= text.size());
    if (!text.contains(QLatin1Char('&')))
        require(decoded == text);
    return 0;
}
