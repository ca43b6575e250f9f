// The XML pull reader alone over any text: never a crash, every event
// moves it on, start and end tags pair up, and a fault's offset lies in
// the text.
#include "moteur/carte/lecteur_xml.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    const std::string_view texte = fuzz::texte(donnees, taille);
    carte::LecteurXml lecteur(texte);
    std::size_t ouverts = 0;
    try {
        for (std::size_t evenements = 0;; ++evenements) {
            if (evenements > 2 * taille + 2) fuzz::defaut("le lecteur n'avance plus");
            const auto e = lecteur.suivant();
            if (e == carte::EvenementXml::fin_document) break;
            if (e == carte::EvenementXml::debut) ++ouverts;
            if (e == carte::EvenementXml::fin) {
                if (ouverts == 0) fuzz::defaut("une fin sans début");
                --ouverts;
            }
            if (lecteur.ouverts().size() != ouverts) fuzz::defaut("pile des éléments ouverts");
            if (lecteur.position() > texte.size()) fuzz::defaut("position hors du texte");
        }
    } catch (const carte::ErreurXml& e) {
        if (e.position() > texte.size()) fuzz::defaut("erreur hors du texte");
        if (e.description().empty()) fuzz::defaut("erreur sans description");
    }
    return 0;
}
