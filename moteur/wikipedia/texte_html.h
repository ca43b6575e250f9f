// The encyclopaedia's text helpers: article HTML to plain text, the body of
// a document, character references, and the folding that title and text
// searches compare.
//
// None of them builds a tree or runs a regular expression: each is one
// forward scan over the bytes, looking for "<", ">", "&" and ";". They take
// any input and never fail; malformed markup only loses text where an
// unterminated comment, tag or skipped element begins.
#pragma once

#include <string>
#include <string_view>

namespace tarvik::wikipedia {

// Plain text of article HTML (a document or a piece of one): one line per
// block, no markup, scripts, styles or footnote marks, references decoded,
// white space collapsed. Lines are joined by single line feeds; none is
// empty or starts or ends with white space; nothing follows the last.
std::string texte_de_html(std::string_view html);

// The text between the end of the body start tag and the body end tag, or
// the whole text when there is no body start tag. A view into `html`.
std::string_view corps_html(std::string_view html);

// Appends `texte` to `sortie` with its character references decoded: lt,
// gt, amp, quot, apos, nbsp (an ordinary space), decimal and hexadecimal
// numbers of Unicode scalar values. "&#0;" gives U+FFFD, as HTML parsing
// does, so that no NUL byte reaches plain text, indexes or passages.
// Anything else is copied as written.
void entites_html(std::string_view texte, std::string& sortie);

// `texte` lower-cased character by character (full mappings), then accents
// folded to their base letter, apostrophes to "'", "_" to a space, and œ, æ,
// ß to two letters. May be longer than its input.
std::string motif_sans_accents(std::string_view texte);

}  // namespace tarvik::wikipedia
