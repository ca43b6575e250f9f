// A member's treatments made only of white space, whatever the space
// characters, are no treatment for any review of the household.
#include <gtest/gtest.h>

#include <algorithm>

#include "moteur/calculs/courses.h"
#include "moteur/calculs/rotation.h"
#include "moteur/foyer/conditions.h"
#include "moteur/foyer/membres.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/bilan_equipement.h"
#include "moteur/preparation/reactions.h"
#include "moteur/preparation/revue.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::preparation {
namespace {

using objets::test::horloge_objets;  // 2024-06-15

class TraitementsBlancs : public objets::test::FoyerAvecLieux {
protected:
    void SetUp() override {
        objets::test::FoyerAvecLieux::SetUp();
        foyer::Membre m;
        m.prenom = "Léa";
        m.categorie = "adulte";
        membre_ = foyer::ecrire_membre(c_, m);
    }

    // Which reviews count `traitements` as a treatment, in one line.
    std::string lectures(const std::string& traitements) {
        c_.preparer("UPDATE membres SET traitements = ?1 WHERE id = ?2").lier(1, traitements).lier(2, membre_).pas();
        const auto membres = foyer::charger_membres(c_);
        const auto oui = [](bool b) { return b ? "oui" : "non"; };

        const auto equipement = objets::evaluer_equipement(c_);
        const auto medicaments = std::find_if(equipement.besoins.begin(), equipement.besoins.end(), [](const auto& b) {
            return std::find(b.genres.begin(), b.genres.end(), "medicaments") != b.genres.end();
        });
        EXPECT_NE(medicaments, equipement.besoins.end());
        const bool par_equipement = medicaments != equipement.besoins.end() && !medicaments->selon_les_personnes;

        const auto revue =
            verifier_preparation(c_, maison_, CoucheRisques{}, std::nullopt, std::nullopt, nullptr, horloge_objets);
        const bool par_revue = std::any_of(revue.recommandations.begin(), revue.recommandations.end(),
                                           [](const auto& r) { return r.cle == "traitements"; });

        const auto fiche = fiche_reaction(c_, maison_, "inondation", Depart::rester, "", horloge_objets);
        const bool par_fiche = std::any_of(fiche.priorites.begin(), fiche.priorites.end(),
                                           [](const auto& p) { return p.cle == "fragiles"; });

        const bool par_taches = foyer::tache_applicable(foyer::contexte_taches(c_, maison_), "traitements");

        const auto aujourdhui = objets::jours_depuis_epoque(horloge_objets);
        const auto france = foyer::Territoire::france;
        const bool par_courses = !calculs::liste_de_courses(france, membres, {}, {}, {}, aujourdhui, 3)
                                      .traitements_sans_reserve.empty();
        const bool par_rotation = !calculs::rotation_medicaments(france, membres, {}, aujourdhui).traitements.empty();

        return std::string("equipement ") + oui(par_equipement) + ", revue " + oui(par_revue) + ", fiche " +
               oui(par_fiche) + ", taches " + oui(par_taches) + ", courses " + oui(par_courses) + ", rotation " +
               oui(par_rotation);
    }
    std::int64_t membre_ = 0;
};

TEST_F(TraitementsBlancs, OnlyUnicodeSpacesIsNoTreatmentAnywhere) {
    struct Cas {
        const char* nom;
        const char* traitements;
        bool traitement;
    };
    const Cas cas[] = {
        {"empty", "", false},
        {"ASCII spaces", " \t\r\n", false},
        {"no-break space", "\u00A0", false},
        {"no-break spaces around a tab", "\u00A0\t\u00A0", false},
        {"em space", "\u2003", false},
        {"narrow no-break and medium mathematical space", "\u202F\u205F", false},
        {"ideographic space", "\u3000", false},
        {"line separator", "\u2028", false},
        {"a word among no-break spaces", "\u00A0Lévothyrox\u00A0", true},
    };
    for (const auto& k : cas) {
        const char* o = k.traitement ? "oui" : "non";
        EXPECT_EQ(lectures(k.traitements), std::string("equipement ") + o + ", revue " + o + ", fiche " + o +
                                               ", taches " + o + ", courses " + o + ", rotation " + o)
            << k.nom;
    }
}

}  // namespace
}  // namespace tarvik::preparation
