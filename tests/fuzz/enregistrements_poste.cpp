// The radio station's files as a restored backup may hold them: the first
// byte picks the record, the rest is its text. Either a refusal in one line,
// or a record that, written again, reads back to the same text.
#include "radio/poste/json_poste.h"
#include "tests/fuzz/fuzz.h"

namespace {

template <class Lire, class Ecrire>
void aller_retour(std::string_view texte, Lire lire, Ecrire ecrire) {
    using namespace tarvik;
    std::string ecrit;
    try {
        ecrit = ecrire(lire(texte));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return;
    }
    try {
        if (ecrire(lire(ecrit)) != ecrit) fuzz::defaut("un enregistrement relu s'écrit autrement");
    } catch (const Erreur&) {
        fuzz::defaut("un enregistrement écrit est refusé");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik::radio;
    if (taille == 0) return 0;
    const std::string_view texte = tarvik::fuzz::texte(donnees + 1, taille - 1);
    switch (donnees[0] % 6) {
        case 0:
            aller_retour(texte, lire_message_radio, [](const MessageRadio& m) {
                std::string ligne = ecrire_message_radio(m);
                // The JSON library's float digits are not always the shortest:
                // the same values, not the same text.
                if (nlohmann::json::parse(ligne) != nlohmann::json::parse(message_radio_en_json(m).dump()))
                    tarvik::fuzz::defaut("la ligne directe diffère du JSON");
                return ligne;
            });
            break;
        case 1:
            aller_retour(texte, [](std::string_view t) { return lire_contacts(t).valides; }, ecrire_contacts);
            break;
        case 2: aller_retour(texte, lire_objet_enregistre, ecrire_objet_enregistre); break;
        case 3:
            aller_retour(texte, [](std::string_view t) { return lire_transferts(t).valides; }, ecrire_transferts);
            break;
        case 4: aller_retour(texte, lire_groupe_appareils_texte, ecrire_groupe_appareils); break;
        default:
            aller_retour(texte, lire_identite, [](std::uint32_t n) { return "[" + std::to_string(n) + "]"; });
            break;
    }
    return 0;
}
