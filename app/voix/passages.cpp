/*
 * A passage is decoded once into code points with their byte ranges, so that the cutting rules
 * count characters while the pieces are copied as bytes of the original text. One scan decides
 * after each character whether to cut, and every piece goes through the same trimming step, which
 * also drops blank ones.
 */
#include "app/voix/passages.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tarvik::app {

namespace {

// U8_NEXT yields a negative value for ill-formed UTF-8; such a character is not white space.
bool blanc(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

// What may follow "<mark> " for the mark to end a sentence.
bool debut_de_phrase(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_UPPERCASE)) return true;
    const auto type = u_charType(c);
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) return true;
    return c == 0x22 || c == 0x28 || c == 0x2D || c == 0xAB || c == 0x2013 || c == 0x2022;
}

struct Caractere {
    UChar32 c;
    std::size_t debut, fin;  // bytes
};

std::vector<Caractere> caracteres(std::string_view t) {
    std::vector<Caractere> liste;
    const auto* s = reinterpret_cast<const std::uint8_t*>(t.data());
    const auto n = static_cast<std::int32_t>(t.size());
    std::int32_t i = 0;
    while (i < n) {
        const std::int32_t debut = i;
        UChar32 c = 0;
        // The macro moves i past the whole sequence: "é." gives é at bytes 0 to 2 and the full
        // stop at 2 to 3.
        U8_NEXT(s, i, n, c);
        liste.push_back({c, static_cast<std::size_t>(debut), static_cast<std::size_t>(i)});
    }
    return liste;
}

// The piece from character `de` to `a` (excluded), trimmed of white space.
void garder(std::vector<std::string>& pieces, std::string_view t, const std::vector<Caractere>& cs, std::size_t de,
            std::size_t a) {
    while (de < a && blanc(cs[de].c)) ++de;
    while (a > de && blanc(cs[a - 1].c)) --a;
    if (de < a) pieces.emplace_back(t.substr(cs[de].debut, cs[a - 1].fin - cs[de].debut));
}

}  // namespace

std::vector<std::string> decouper_passage(std::string_view texte) {
    const std::vector<Caractere> cs = caracteres(texte);
    std::vector<std::string> pieces;
    std::size_t debut = 0;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        const UChar32 c = cs[i].c;
        // Counted in characters from the last cut, before trimming, so the space left after a
        // sentence mark is included.
        const std::size_t longueur = i + 1 - debut;
        bool couper = false;
        if (c == '.' || c == '!' || c == '?' || c == 0x2026) {
            const bool suivant_blanc = i + 1 >= cs.size() || blanc(cs[i + 1].c);
            // "Il dort. Elle lit." is cut after the first full stop. "3.5" is not, as no white
            // space follows, nor is "p. ex.", where a small letter does. Only one white space is
            // skipped, so two spaces after a mark prevent this cut. A mark that ends the text
            // passes both tests.
            couper = suivant_blanc && (i + 2 >= cs.size() || debut_de_phrase(cs[i + 2].c));
        }
        if (!couper && (c == ':' || c == ';')) couper = longueur >= 111;
        // The cut waits for white space, so a longer run without any stays whole.
        if (!couper && blanc(c)) couper = longueur >= 441;
        if (couper) {
            garder(pieces, texte, cs, debut, i + 1);
            debut = i + 1;
        }
    }
    garder(pieces, texte, cs, debut, cs.size());
    return pieces;
}

std::string code_langue(std::string_view langue) {
    // Without a separator the whole tag is compared: "pt-BR" gives "pt", while "fra" falls through
    // to "en".
    const std::string_view code = langue.substr(0, langue.find_first_of("_-"));
    for (std::string_view connu : {"fr", "es", "pt", "de", "it", "ko", "ja"})
        if (code == connu) return std::string(code);
    return "en";
}

}  // namespace tarvik::app
