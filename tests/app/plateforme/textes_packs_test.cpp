// The packs and updates pages show texts the core gives in French only (the
// built-in pack catalogue, the inventory's labels, a few desktop refusals)
// in English through the interface's dictionaries: each must be there word
// for word in French, with an English twin, or an English page shows it French.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <span>
#include <string>

#include "app/mises_a_jour/inventaire.h"
#include "app/packs/catalogue.h"
#include "app/packs/transfert.h"
#include "app/stockage/stockage.h"
#include "moteur/commun/ressources.h"
#include "plugins/systeme/systeme.h"
#include "tests/kit/dictionnaires.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

const auto dictionnaire = test::dictionnaire_interface;

class TextesPacks : public ::testing::Test {
protected:
    // The entry of `section` whose French is `texte` (a {placeholder} in it
    // standing for any text), which must have an English twin.
    void attendre(const std::string& section, const std::string& texte) {
        for (const auto& [cle, francais] : fr_[section].items()) {
            const std::string f = francais.get<std::string>();
            if (f.find('{') == std::string::npos ? f != texte : !std::regex_match(texte, modele(f))) continue;
            EXPECT_TRUE(en_[section].contains(cle)) << section << "." << cle << " has no English";
            return;
        }
        ADD_FAILURE() << "no entry of " << section << " for «" << texte << "»";
    }
    // The French template as a pattern: its literal parts escaped, each placeholder any text.
    static std::regex modele(const std::string& f) {
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        std::string motif;
        for (std::size_t i = 0;;) {
            const std::size_t debut = f.find('{', i);
            const std::size_t fin = debut == std::string::npos ? std::string::npos : f.find('}', debut);
            motif += std::regex_replace(f.substr(i, fin == std::string::npos ? std::string::npos : debut - i), special, R"(\$&)");
            if (fin == std::string::npos) return std::regex(motif);
            motif += ".+";
            i = fin + 1;
        }
    }
    nlohmann::json fr_ = dictionnaire("fr.json");
    nlohmann::json en_ = dictionnaire("en.json");
};

TEST_F(TextesPacks, EveryTextOfTheBuiltInCatalogue) {
    std::set<std::string> textes;
    for (const Pack& p : lire_catalogue_integre().packs) {
        textes.insert({p.nom, p.categorie, p.resume});
        textes.insert(p.contenu.begin(), p.contenu.end());
    }
    for (const std::string& t : textes) attendre("packs_textes", t);
    EXPECT_EQ(fr_["packs_textes"].size(), textes.size()) << "an entry the catalogue no longer has";
}

TEST_F(TextesPacks, InventoryLabelsOfEveryKindOfComponent) {
    test::DossierTemporaire d;
    d.ecrire("donnees/modeles/a.gguf", "m");
    d.ecrire("donnees/carte/tuiles/france.pmtiles", "pm");
    d.ecrire("donnees/carte/lieux.sqlite", "l");
    d.ecrire("donnees/carte/lieux-bretagne.sqlite", "lb");
    d.ecrire("donnees/carte/itineraires/france/valhalla.json", "{}");
    d.ecrire("donnees/carte/itineraires/france/tuiles/0/a.gph", "1");
    std::set<std::string> categories;
    const auto inv = inventaire({d.chemin(), d / "donnees"}, "0.1.63");
    for (const auto& c : inv["composants"]) {
        categories.insert(c["categorie"].get<std::string>());
        // A model is named by its file, which no dictionary holds.
        if (c["categorie"] != "Modèles") attendre("inventaire_noms", c["nom"].get<std::string>());
    }
    EXPECT_EQ(categories.size(), 4u);
    for (const std::string& c : categories) attendre("inventaire_categories", c);
}

TEST_F(TextesPacks, DesktopRefusalsAndTheCancellationTheseTwoPagesShow) {
    attendre("messages_coeur", message_carte_android);
    attendre("messages_coeur", message_importer_pack);
    attendre("messages_coeur", refus_choisir_dossier);
    attendre("messages_coeur", std::string(message_annulation));
}

}  // namespace
}  // namespace tarvik::app
