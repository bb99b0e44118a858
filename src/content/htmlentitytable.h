#pragma once

// The HTML named character references: name (without "&" and ";") and one or two
// code points, sorted by name in byte order.
struct HtmlEntityTable
{
    struct Entry
    {
        const char *name;
        char32_t first;
        char32_t second; // 0 when the reference stands for one code point
    };
    static const Entry entries[];
    static const int count;
};
