#pragma once
// The comparison helpers of the sameness tests and difference texts.

#include "platform/base/OleDate.h"

#include <string>
#include <string_view>

namespace tarnwel {

// `text` without leading and trailing blanks, tabs, line feeds, vertical tabs,
// form feeds and carriage returns.
std::string TrimText(std::string_view text);

// `text` without any carriage return, then trimmed; line feeds inside stay.
std::string NormalizeText(std::string_view text);

// Whether a request body can carry the code point: XML 1.0 cannot carry the
// control characters below 0x20 other than tab, line feed and carriage
// return, nor U+FFFE and U+FFFF; the request writer leaves them out.
constexpr bool IsCarriedByXml(char32_t c)
{
    return (c >= 0x20 || c == U'\t' || c == U'\n' || c == U'\r') && c != 0xFFFE && c != 0xFFFF;
}

// `text` as the server holds it once a request has carried it: the code
// points that XML cannot carry left out, each byte that is no UTF-8 as
// U+FFFD (as the request writer sends them), and the line ends as an XML
// reader reads them (CR LF and a lone CR become one line feed). The sameness
// tests and the difference texts compare both sides in this form, so that a
// local text that the server cannot hold as it is counts as the same once
// the server holds what was sent.
std::string TextAsSent(std::string_view text);

// The helpers above over TextAsSent: the forms in which the sameness tests
// and the difference texts compare a field.
std::string SentTrimmed(std::string_view text);
std::string SentNormalized(std::string_view text);

// SentTrimmed(a) == SentTrimmed(b) and SentNormalized(a) == SentNormalized(b),
// without making either text when the two are equal as they stand (the
// usual case).
bool IsSameTrimmed(std::string_view a, std::string_view b);
bool IsSameNormalized(std::string_view a, std::string_view b);

// 0 when both dates give the same locale date text and "%H:%M" (the same
// minute), else non-zero.
int CompareDateAndTime(const COleDate& a, const COleDate& b);

// 0 when both dates give the same locale date text (the same day), else non-zero.
int CompareDateOnly(const COleDate& a, const COleDate& b);

} // namespace tarnwel
