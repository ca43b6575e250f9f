// The passages the interface sends to be read aloud, cut into pieces:
// never a crash, whatever the bytes (broken UTF-8 included); each piece
// non-empty, not starting or ending with a space, and found in the text in
// order after the previous one; the language code one of the known eight.
#include <string>

#include "app/voix/passages.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    const std::string_view texte = fuzz::texte(donnees, taille);
    std::size_t apres = 0;
    for (const std::string& piece : app::decouper_passage(texte)) {
        if (piece.empty()) fuzz::defaut("un morceau vide");
        if (piece.front() == ' ' || piece.back() == ' ' || piece.front() == '\n' || piece.back() == '\n')
            fuzz::defaut("un morceau non rogné");
        const std::size_t position = texte.find(piece, apres);
        if (position == std::string_view::npos) fuzz::defaut("un morceau absent du texte ou hors de son ordre");
        apres = position + piece.size();
    }
    const std::string code = app::code_langue(texte.substr(0, 16));
    if (code != "fr" && code != "es" && code != "pt" && code != "de" && code != "it" && code != "ko" && code != "ja" &&
        code != "en")
        fuzz::defaut("un code de langue inconnu");
    return 0;
}
