#include <gtest/gtest.h>

#include <algorithm>

#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/entretien.h"
#include "moteur/objets/voitures.h"
#include "tests/kit/images.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

using test::horloge_objets;  // 2024-06-15

class Entretien : public test::FoyerAvecLieux {
protected:
    const EcheanceEntretien* item(const std::vector<EcheanceEntretien>& items, std::string_view geste) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto& e) { return e.geste == geste; });
        return it == items.end() ? nullptr : &*it;
    }
    std::vector<EcheanceEntretien> de(std::int64_t id) {
        return echeances_entretien_objet(c_, lire_objet(c_, id), jours_depuis_epoque(horloge_objets));
    }
    std::int64_t nombre_entretiens() {
        auto r = c_.preparer("SELECT COUNT(*) FROM entretiens_faits");
        r.pas();
        return r.entier(0);
    }
    std::int64_t noter(std::optional<std::int64_t> objet, const char* geste, std::optional<std::string> le,
                       std::optional<std::int64_t> km = std::nullopt) {
        return noter_entretien(c_, {maison_, objet, geste, std::move(le), "", km}, nullptr, horloge_objets);
    }
};

TEST_F(Entretien, ChosenIntervalReplacesOnlyTheMainGesture) {
    const auto voiture = nouveau("voiture", [](Objet& o) {
        o.entretien_mois = 6;
        o.entretien_le = "2024-05-02";
    });
    noter(voiture, "verifier", "2024-03-10");
    auto items = de(voiture);
    ASSERT_NE(item(items, "verifier"), nullptr);
    EXPECT_EQ(item(items, "verifier")->mois, 6);
    EXPECT_TRUE(item(items, "verifier")->choisi);
    EXPECT_EQ(item(items, "verifier")->fiche, std::nullopt);
    EXPECT_EQ(item(items, "verifier")->dernier_le, "2024-05-02");
    EXPECT_EQ(item(items, "verifier")->prochain_le, "2024-11-02");
    EXPECT_EQ(item(items, "vidange")->mois, 12);
    EXPECT_FALSE(item(items, "vidange")->choisi);
    EXPECT_EQ(item(items, "vidange")->fiche, 46);
    EXPECT_EQ(item(items, "vidange")->dernier_le, std::nullopt);

    const auto detecteur = nouveau("detecteur-fumee", [](Objet& o) {
        o.entretien_mois = 6;
        o.mis_en_service_le = "2020-01-10";
    });
    items = de(detecteur);
    EXPECT_EQ(item(items, "verifier")->mois, 6);
    EXPECT_EQ(item(items, "remplacer")->mois, 120);
    EXPECT_FALSE(item(items, "remplacer")->choisi);
    EXPECT_EQ(item(items, "remplacer")->prochain_le, "2030-01-10");

    const auto groupe = nouveau("groupe-electrogene", [](Objet& o) { o.mis_en_service_le = "2023-11-30"; });
    EXPECT_EQ(item(de(groupe), "verifier")->prochain_le, "2024-02-29");
}

TEST_F(Entretien, FreeObjectWithItsOwnIntervalFallsDue) {
    const auto libre = nouveau("libre", [](Objet& o) {
        o.nom = "Pompe de relevage";
        o.entretien_mois = 6;
        o.entretien_le = "2024-01-01";
    });
    auto items = de(libre);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].geste, "verifier");
    EXPECT_TRUE(items[0].choisi);
    EXPECT_EQ(items[0].prochain_le, "2024-07-01");
    EXPECT_EQ(items[0].jours, 16);
    noter(libre, "verifier", "2024-06-10");
    EXPECT_EQ(de(libre)[0].prochain_le, "2024-12-10");
    EXPECT_TRUE(de(nouveau("libre")).empty());
}

TEST_F(Entretien, RoadworthinessTestFollowsTheTerritory) {
    const struct {
        std::optional<const char*> territoire;
        const char* mis_en_service;
        bool present;
        std::optional<std::string> prochain;
        std::optional<std::int64_t> mois;
        std::optional<std::uint8_t> fiche;
        std::optional<std::int64_t> jours;
    } cas[] = {
        {std::nullopt, "2024-06-14", true, "2028-06-14", 24, 46, 1460},
        {"fr", "2024-06-14", true, "2028-06-14", 24, 46, 1460},
        {"uk", "2024-06-14", true, "2027-06-14", 12, std::nullopt, 1094},
        {"us", "2024-06-14", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // A first test already past stays due, overdue.
        {"fr", "2018-06-01", true, "2022-06-01", 24, 46, -745},
    };
    for (const auto& k : cas) {
        foyer::ecrire_reglage(c_, "territoire", k.territoire ? std::optional<std::string_view>(*k.territoire)
                                                             : std::nullopt);
        const auto voiture = nouveau("voiture", [&](Objet& o) { o.mis_en_service_le = k.mis_en_service; });
        const auto items = de(voiture);
        const auto* ct = item(items, "controle-technique");
        ASSERT_EQ(ct != nullptr, k.present) << k.territoire.value_or("(unset)");
        if (!ct) continue;
        EXPECT_EQ(ct->prochain_le, k.prochain);
        EXPECT_EQ(ct->mois, k.mois);
        EXPECT_EQ(ct->fiche, k.fiche);
        EXPECT_EQ(ct->jours, k.jours);
    }
    foyer::ecrire_reglage(c_, "territoire", "fr");
    const auto voiture = nouveau("voiture", [](Objet& o) { o.mis_en_service_le = "2018-06-01"; });
    noter(voiture, "controle-technique", "2024-01-10");
    EXPECT_EQ(item(de(voiture), "controle-technique")->prochain_le, "2026-01-10");
}

TEST_F(Entretien, OilChangeIsProjectedFromTheOdometerWhenEarlier) {
    const auto voiture = nouveau("voiture");
    const auto vidange = noter(voiture, "vidange", "2024-05-26");  // time-based: 2025-05-26
    ajouter_releve_km(c_, voiture, vidange, "2024-05-26", 42'000);
    ajouter_releve_km(c_, voiture, std::nullopt, "2024-03-07", 54'000);  // day d - 100
    ajouter_releve_km(c_, voiture, std::nullopt, "2024-06-15", 55'000);  // day d
    auto v = *item(de(voiture), "vidange");
    EXPECT_EQ(v.km_restants, 2'000);
    EXPECT_EQ(v.prochain_le, "2025-01-01");  // d + 200 at 10 km a day
    EXPECT_EQ(v.jours, 200);
    EXPECT_TRUE(v.estimee);

    regler_vidange_km(c_, voiture, 100'000);
    v = *item(de(voiture), "vidange");
    EXPECT_EQ(v.km_restants, 87'000);
    EXPECT_EQ(v.prochain_le, "2025-05-26");
    EXPECT_FALSE(v.estimee);

    // Odometer gone back: no rate, and with nothing left the newest reading's day is due.
    regler_vidange_km(c_, voiture, 13'000);
    c_.executer("UPDATE voitures_releves SET km = 60000 WHERE km = 54000");
    v = *item(de(voiture), "vidange");
    EXPECT_EQ(v.km_restants, 0);
    EXPECT_EQ(v.prochain_le, "2024-06-15");
    EXPECT_TRUE(v.estimee);
}

TEST_F(Entretien, PlanRanksSafetyKindsAndPutsOverdueFirst) {
    c_.executer(
        "UPDATE habitations SET chaudiere = 'gaz', entretien_chaudiere_le = '2024-02-29', foyer_chauffage = 'ouvert',"
        " chauffage_combustion = 0 WHERE id = " + std::to_string(maison_));
    nouveau("detecteur-fumee", [](Objet& o) { o.nom = "A"; o.entretien_le = "2024-05-25"; });   // 10 days
    nouveau("detecteur-fumee", [](Objet& o) { o.nom = "B"; });                                  // no date
    nouveau("detecteur-fumee", [](Objet& o) { o.nom = "C"; o.entretien_le = "2024-04-01";      // overdue
                                              o.peremption = "2024-06-20"; });
    nouveau("lampe-torche", [](Objet& o) { o.nom = "Torche"; o.mis_en_service_le = "2024-01-01"; });

    const auto plan = calculer_plan_entretien(c_, maison_, horloge_objets);
    std::vector<std::string> verifications;
    for (const auto& e : plan) {
        if (e.geste == "verifier") verifications.push_back(e.nom + " " + std::to_string(e.priorite.value_or(255)));
        if (e.geste == "peremption" || e.genre == "lampe-torche") {
            EXPECT_EQ(e.priorite, std::nullopt) << e.geste;
        }
        EXPECT_NE(e.geste, "ramonage");
    }
    EXPECT_EQ(verifications, (std::vector<std::string>{"C 3", "A 3", "B 3"}));
    const auto* chaudiere = item(plan, "chaudiere");
    ASSERT_NE(chaudiere, nullptr);
    EXPECT_EQ(chaudiere->prochain_le, "2025-02-28");
    EXPECT_EQ(chaudiere->priorite, std::nullopt);
    EXPECT_EQ(plan.back().priorite, std::nullopt);
    EXPECT_EQ(plan.front().nom, "C");
    EXPECT_TRUE(calculer_plan_entretien(c_, 999, horloge_objets).empty());

    const auto json = plan_en_json(plan);
    std::vector<std::string> cles;
    for (const auto& [cle, valeur] : json.at(0).items()) cles.push_back(cle);
    EXPECT_EQ(cles, (std::vector<std::string>{"habitation_id", "objet_id", "genre", "nom", "piece_uid", "geste", "mois",
                                              "fiche", "choisi", "dernier_le", "prochain_le", "jours", "estimee",
                                              "priorite", "km_restants"}));
}

// A filtered plan is the whole plan with the other items taken out, field
// for field and in the same order; each car's rules touch its own items.
TEST_F(Entretien, FilteredPlanIsTheWholePlanWithItemsTakenOut) {
    c_.executer("UPDATE habitations SET chaudiere = 'gaz', entretien_chaudiere_le = '2023-07-01',"
                " chauffage_combustion = 1, foyer_chauffage = 'ferme', ramonage_le = '2023-06-20' WHERE id = " +
                std::to_string(maison_));
    const auto v1 = nouveau("voiture", [](Objet& o) { o.nom = "V1"; o.mis_en_service_le = "2020-03-01"; });
    const auto v2 = nouveau("voiture", [](Objet& o) { o.nom = "V2"; o.mis_en_service_le = "2021-07-01"; });
    nouveau("libre", [](Objet& o) { o.nom = "J30"; o.entretien_mois = 3; o.entretien_le = "2024-04-15"; });
    nouveau("libre", [](Objet& o) { o.nom = "J31"; o.entretien_mois = 3; o.entretien_le = "2024-04-16"; });
    nouveau("detecteur-fumee", [](Objet& o) { o.nom = "Sans date"; });
    // Due 29 and 31 days after 2023-01-31: a month end before a short February.
    nouveau("libre", [](Objet& o) { o.nom = "Mars 1"; o.entretien_mois = 3; o.entretien_le = "2022-12-01"; });
    nouveau("libre", [](Objet& o) { o.nom = "Mars 3"; o.entretien_mois = 3; o.entretien_le = "2022-12-03"; });
    nouveau("conserves", [](Objet& o) { o.nom = "Boîtes"; o.peremption = "2024-06-01"; });
    nouveau("refrigerateur", [](Objet& o) { o.nom = "Frigo"; });

    const auto lieux = foyer::charger_habitations(c_);
    const auto objets = charger_objets(c_, std::nullopt, false);
    const auto tout = calculer_plan_entretien(c_, lieux, objets, horloge_objets);
    const auto ct = [&](std::int64_t voiture) {
        for (const auto& e : tout)
            if (e.objet_id == voiture && e.geste == "controle-technique") return e.prochain_le.value_or("");
        return std::string("absent");
    };
    EXPECT_EQ(ct(v1), "2024-03-01");
    EXPECT_EQ(ct(v2), "2025-07-01");

    const FiltrePlan filtres[] = {
        {.taches_des_lieux = false},
        {.peremptions = false},
        {.taches_des_lieux = false, .peremptions = false, .jours_max = 30},
        {.jours_max = 0},
        {.jours_max = 59},
    };
    const tarvik::test::HorlogeFixe fin_janvier{1675166400000};  // 2023-01-31 12:00 UTC
    for (const Horloge* horloge : {static_cast<const Horloge*>(&horloge_objets), static_cast<const Horloge*>(&fin_janvier)}) {
        const auto plan = calculer_plan_entretien(c_, lieux, objets, *horloge);
        for (const auto& filtre : filtres) {
            std::vector<EcheanceEntretien> attendus;
            for (const auto& e : plan) {
                if ((!e.objet_id && !filtre.taches_des_lieux) || (e.geste == "peremption" && !filtre.peremptions))
                    continue;
                if (filtre.jours_max && !(e.jours && *e.jours <= *filtre.jours_max)) continue;
                attendus.push_back(e);
            }
            EXPECT_EQ(plan_en_json(calculer_plan_entretien(c_, lieux, objets, *horloge, filtre)).dump(),
                      plan_en_json(attendus).dump());
        }
    }
    const auto a_venir = [&](const Horloge& horloge) {
        std::string noms;
        for (const auto& e : calculer_plan_entretien(c_, lieux, objets, horloge, {.jours_max = 30}))
            if (e.objet_id && e.nom != "Boîtes") noms += e.nom + ":" + e.geste + " ";
        return noms;
    };
    EXPECT_EQ(a_venir(horloge_objets), "V1:verifier V1:vidange V2:verifier V2:vidange V1:controle-technique"
                                       " Mars 1:verifier Mars 3:verifier J30:verifier ");
    EXPECT_EQ(a_venir(fin_janvier), "V1:verifier V1:vidange V2:verifier V2:vidange Mars 1:verifier ");
}

TEST_F(Entretien, RecordDateAndNoteRules) {
    const auto lampe = nouveau("lampe-torche");
    const struct {
        std::optional<std::string> le;
        std::string note;
        const char* refus;
        const char* stocke;
    } cas[] = {
        {"2024-03-07 ", "", "", "2024-03-07"},
        {std::nullopt, "", "", "2024-06-15"},
        {"2024-06-16", "", "", "2024-06-16"},
        {"2024-06-17", "", "Entretien : la date est à venir.", ""},
        {"2024-3-7", "", "Entretien : date invalide (2024-3-7).", ""},
        {"2023-02-29", "", "Entretien : date invalide (2023-02-29).", ""},
        {"2024-01-01", std::string(1000, 'a') + [] { std::string s; for (int i = 0; i < 1000; ++i) s += "é"; return s; }(),
         "", "2024-01-01"},
        {"2024-01-01", std::string(2001, 'a'), "Note : 2000 caractères au plus.", ""},
    };
    for (const auto& k : cas) {
        std::int64_t id = 0;
        EXPECT_EQ(refus([&] { id = noter_entretien(c_, {maison_, lampe, "piles", k.le, k.note, {}}, nullptr,
                                                   horloge_objets); }),
                  k.refus)
            << k.le.value_or("(absent)");
        if (*k.stocke) {
            const auto liste = entretiens_faits(c_, maison_, lampe);
            const auto it = std::find_if(liste.begin(), liste.end(), [&](const auto& e) { return e.id == id; });
            ASSERT_NE(it, liste.end());
            EXPECT_EQ(it->le, k.stocke);
        }
    }
}

TEST_F(Entretien, GestureRefusalsWriteNothing) {
    const auto lampe = nouveau("lampe-torche");
    const auto retiree = nouveau("lampe-torche");
    c_.executer("UPDATE objets SET retire_le = '2024-05-01' WHERE id = " + std::to_string(retiree));
    const auto ailleurs = nouveau("lampe-torche", [&](Objet& o) {
        o.habitation_id = chalet_;
        o.piece_uid = cave_chalet_;
    });
    const auto voiture = nouveau("voiture");
    noter_releve_km(c_, voiture, "2024-06-01", 50'000, horloge_objets);
    const struct {
        std::int64_t lieu;
        std::optional<std::int64_t> objet;
        const char* geste;
        std::optional<std::int64_t> km;
        const char* refus;
    } cas[] = {
        {999, lampe, "piles", {}, "Lieu introuvable."},
        {maison_, 999, "piles", {}, "Objet introuvable : 999"},
        {maison_, retiree, "piles", {}, "Cet objet n'est plus dans ce lieu."},
        {maison_, ailleurs, "piles", {}, "Cet objet n'est plus dans ce lieu."},
        {maison_, lampe, "vidange", {}, "Ce geste n'est pas prévu pour cet objet."},
        {maison_, lampe, "peremption", {}, "Ce geste n'est pas prévu pour cet objet."},
        {maison_, lampe, "piles", 60'000, "Le compteur ne se note que pour une voiture."},
        {maison_, voiture, "vidange", 40'000, "Compteur : la voiture affichait déjà 50000 km avant cette date."},
        {maison_, std::nullopt, "ramonage", {}, "Ce geste n'est pas prévu pour ce lieu."},
        {maison_, std::nullopt, "chaudiere", {}, "Ce geste n'est pas prévu pour ce lieu."},
    };
    for (const auto& k : cas)
        EXPECT_EQ(refus([&] { noter_entretien(c_, {k.lieu, k.objet, k.geste, "2024-06-10", "", k.km}, nullptr,
                                              horloge_objets); }),
                  k.refus)
            << k.geste;
    EXPECT_EQ(nombre_entretiens(), 0);
    EXPECT_EQ(releves_voiture(c_, voiture).size(), 1u);

    noter(voiture, "vidange", "2024-06-10", 60'000);
    const auto releves = releves_voiture(c_, voiture);
    ASSERT_EQ(releves.size(), 2u);
    EXPECT_EQ(releves[0].km, 60'000);
    EXPECT_EQ(releves[0].geste, "vidange");
}

TEST_F(Entretien, RecordedDatesOnlyMoveForward) {
    const auto detecteur = nouveau("detecteur-fumee", [](Objet& o) {
        o.mis_en_service_le = "2020-03-01";
        o.entretien_le = "2020-03-01";
    });
    const auto dates = [&] {
        const auto o = lire_objet(c_, detecteur);
        return o.mis_en_service_le.value_or("-") + " " + o.entretien_le.value_or("-");
    };
    noter(detecteur, "remplacer", "2024-01-10");
    EXPECT_EQ(dates(), "2024-01-10 2024-01-10");
    noter(detecteur, "remplacer", "2022-05-01");  // entered late: an older replacement
    EXPECT_EQ(dates(), "2024-01-10 2024-01-10");
    noter(detecteur, "verifier", "2023-12-01");
    EXPECT_EQ(dates(), "2024-01-10 2024-01-10");
    noter(detecteur, "verifier", "2024-02-01");
    EXPECT_EQ(dates(), "2024-01-10 2024-02-01");
    EXPECT_EQ(item(de(detecteur), "remplacer")->prochain_le, "2034-01-10");

    const auto voiture = nouveau("voiture", [](Objet& o) { o.entretien_le = "2024-03-01"; });
    noter(voiture, "verifier", "2024-02-01");
    noter(voiture, "vidange", "2024-06-01");
    EXPECT_EQ(lire_objet(c_, voiture).entretien_le, "2024-03-01");

    c_.executer("UPDATE habitations SET chauffage_combustion = 1, foyer_chauffage = 'ferme', ramonage_le = "
                "'2024-02-01' WHERE id = " + std::to_string(maison_));
    noter(std::nullopt, "ramonage", "2023-11-01");
    EXPECT_EQ(foyer::exiger_habitation(c_, maison_).ramonage_le, "2024-02-01");
    noter(std::nullopt, "ramonage", "2024-04-01");
    EXPECT_EQ(foyer::exiger_habitation(c_, maison_).ramonage_le, "2024-04-01");
    const auto plan = calculer_plan_entretien(c_, maison_, horloge_objets);
    EXPECT_EQ(item(plan, "ramonage")->prochain_le, "2025-04-01");
    EXPECT_EQ(item(plan, "ramonage")->priorite, std::nullopt);

    const auto liste = entretiens_faits(c_, maison_, std::nullopt);
    ASSERT_EQ(liste.size(), 8u);
    EXPECT_EQ(liste[0].geste, "vidange");
    EXPECT_TRUE(std::is_sorted(liste.begin(), liste.end(), [](const auto& a, const auto& b) { return a.le > b.le; }));
}

TEST_F(Entretien, PlaceGestureWhoseSaveFailsWritesNothing) {
    c_.executer("UPDATE habitations SET chauffage_combustion = 1, foyer_chauffage = 'ferme', ramonage_le = "
                "'2024-02-01', expositions = 'exposition-disparue' WHERE id = " + std::to_string(maison_));
    for (int essai = 0; essai < 2; ++essai)
        EXPECT_EQ(refus([&] { noter(std::nullopt, "ramonage", "2024-06-01"); }),
                  "Exposition inconnue : exposition-disparue");
    EXPECT_EQ(nombre_entretiens(), 0);
    EXPECT_EQ(foyer::exiger_habitation(c_, maison_).ramonage_le, "2024-02-01");
}

TEST_F(Entretien, CertificatesAreJpegOrPngUpToOneMebibyte) {
    const auto lampe = nouveau("lampe-torche");
    const auto id = noter(lampe, "piles", "2024-06-01");
    const tarvik::test::DossierTemporaire d;
    const auto jpeg = tarvik::test::image_dessinee(d, "jpg");
    const auto png = tarvik::test::image_dessinee(d, "png");
    const auto gif = tarvik::test::image_dessinee(d, "gif");
    const auto webp = tarvik::test::image_dessinee(d, "webp");
    EXPECT_EQ(type_attestation(jpeg), "image/jpeg");
    EXPECT_EQ(type_attestation(png), "image/png");
    EXPECT_EQ(type_attestation(gif), std::nullopt);
    EXPECT_EQ(type_attestation(webp), std::nullopt);

    EXPECT_TRUE(attestation_entretien(c_, id).empty());
    EXPECT_FALSE(entretiens_faits(c_, maison_, lampe)[0].attestation);
    auto plein = jpeg;
    plein.resize(1'048'576, 0);
    joindre_attestation_objet(c_, id, plein);
    EXPECT_EQ(attestation_entretien(c_, id), plein);
    EXPECT_TRUE(entretiens_faits(c_, maison_, lampe)[0].attestation);

    const std::string trop = "Attestation : image vide ou de plus de 1 Mo.";
    auto grand = plein;
    grand.push_back(0);
    EXPECT_EQ(refus([&] { joindre_attestation_objet(c_, id, grand); }), trop);
    EXPECT_EQ(refus([&] { joindre_attestation_objet(c_, id, {}); }), trop);
    for (const auto* autre : {&gif, &webp})
        EXPECT_EQ(refus([&] { joindre_attestation_objet(c_, id, *autre); }),
                  "Attestation : seules les images JPEG ou PNG sont acceptées.");
    EXPECT_EQ(refus([&] { joindre_attestation_objet(c_, 999, png); }), "Entretien introuvable.");
    EXPECT_EQ(attestation_entretien(c_, id), plein);

    joindre_attestation_objet(c_, id, png);
    const auto servie = attestation_entretien(c_, id);
    EXPECT_EQ(type_attestation(servie), "image/png");
    EXPECT_EQ(tarvik::test::type_mime(d, servie), "image/png");
    EXPECT_TRUE(attestation_entretien(c_, 999).empty());
}

}  // namespace
}  // namespace tarvik::objets
