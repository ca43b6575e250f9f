// Text folding for matching: lower case, French accents folded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Lower-cases `texte` (UTF-8) with full Unicode rules, folds à â ä, æ, ç,
// è é ê ë, î ï, ô ö, ù û ü and œ to a, ae, c, e, i, o, u and oe, keeps every
// other letter and digit, and turns each other character into one space.
// Invalid UTF-8 sequences count as "other characters".
std::string minuscules_sans_accents(std::string_view texte);

// `texte` (UTF-8) lower-cased with full Unicode rules (final sigma
// included), accents kept. Invalid sequences become U+FFFD.
std::string minuscules(std::string_view texte);

// A letter or digit in the Unicode sense: alphabetic, or a decimal, letter
// or other number.
bool est_alphanumerique(char32_t c);

// `minuscules_sans_accents`, then the words joined by single spaces.
std::string normaliser_texte(std::string_view texte);

// The folding of keyword matching: `normaliser_texte` that also folds
// á ã, í, ó, ú and ÿ, so that its output holds only lower-case letters,
// digits and single spaces in the form the keyword lists are written in.
std::string replier_accents(std::string_view texte);

// `texte` with the ligatures œ Œ, æ Æ, ß ẞ written as the letters they
// join (oe, ae, ss), everything else as it is: FTS5's unicode61 tokenizer
// removes accents but keeps ligatures, so "coeur" would not find "cœur".
std::string replier_ligatures(std::string_view texte);

// The spellings of a word that a full-text index tokenized without ligature
// folding may hold: the word itself, its ligatures written out, and its
// "oe", "ae", "ss" written as ligatures; each once, the word first.
std::vector<std::string> formes_ligatures(std::string_view mot);

// The ASCII letters of a lower-case Latin letter with an accent or a
// ligature: à á â ã ä, æ, ç, è-ë, í î ï, ñ, ó ô õ ö, ù-ü, ÿ, œ give a, ae,
// c, e, i, n, o, u, y, oe; nullptr for any other character.
const char* lettres_sans_accent(char32_t c);

// True when `texte` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool est_utf8_valide(std::string_view texte);

// `texte` without Unicode white space at either end.
std::string rogner_blancs(std::string_view texte);
// The same, as a view into `texte`.
std::string_view rogner_blancs_vue(std::string_view texte);

// True when `texte` is empty or holds only Unicode white space (U+00A0 and
// the other spaces included): the one test of a text left blank.
bool est_blanc(std::string_view texte);

// True when `texte` holds at least one Unicode white-space character.
bool contient_blanc(std::string_view texte);

// `texte` with every run of Unicode white space made one space and none
// left at either end.
std::string reduire_blancs(std::string_view texte);

// The number of characters (code points) of a UTF-8 text.
std::size_t nombre_caracteres(std::string_view texte);
// The first `n` characters (code points) of a UTF-8 text, with no ellipsis.
std::string debut_caracteres(std::string_view texte, std::size_t n);
// The text itself when it has at most `n` characters (or `n` is 0), else
// its first `n` followed by "…".
std::string tronquer_avec_points(std::string_view texte, std::size_t n);

// The lines of `texte`, split at "\n", a "\r" before it dropped with it.
std::vector<std::string_view> lignes_du_texte(std::string_view texte);

// The items with `separateur` between consecutive ones and nowhere else.
std::string joindre(const std::vector<std::string>& items, std::string_view separateur);

// `octets` read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_avec_remplacement(std::string_view octets);

// A piece of outside text fit to quote in a one-line message: valid UTF-8,
// each invalid sequence and each control or line-breaking character
// replaced by U+FFFD, cut after `max_caracteres` characters with "…".
std::string extrait_pour_message(std::string_view octets, std::size_t max_caracteres = 40);

}  // namespace tarvik
