#pragma once

#include <QString>

// Decodes HTML character references in a text: every named reference of HTML
// ("&amp;", "&eacute;", "&NotEqualTilde;" ...), decimal ("&#38;") and hexadecimal
// ("&#x26;") references. Named references need their closing ";", so ordinary text
// such as "AT&T" or "&copy 2016" stays as written; numeric references may omit it.
// Numeric references to no character (0, surrogates, beyond U+10FFFF) become U+FFFD,
// and those in 128-159 take their Windows-1252 meaning, as browsers read them.
// Anything that is not a reference is kept unchanged.
namespace HtmlEntities {
QString decode(const QString &text);
}
