#include "moteur/objets/stockage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>

#include "moteur/foyer/reglages.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::objets {
namespace {

using tarvik::test::message_de;
using tarvik::test::sans_erreur;

class Stockage : public test::FoyerAvecLieux {
protected:
    std::int64_t nouveau(const std::string& genre, std::optional<std::int64_t> dans = std::nullopt) {
        return FoyerAvecLieux::nouveau(genre, [&](Objet& o) {
            o.x = 0.5;
            o.y = 0.5;
            o.contenant_id = dans;
        });
    }

    void ranger(std::int64_t id, std::optional<std::int64_t> dans) {
        auto o = lire_objet(c_, id);
        o.contenant_id = dans;
        ecrire_objet(c_, o);
    }

    void retirer(std::int64_t id, bool oui) {
        auto r = c_.preparer("UPDATE objets SET retire_le = ?1 WHERE id = ?2");
        if (oui) {
            r.lier(1, std::string_view("2024-06-01"));
        } else {
            r.lier_nul(1);
        }
        r.lier(2, id);
        r.pas();
    }
};

constexpr const char* boucle = "Un objet ne se range pas dans ce qu'il contient.";

TEST_F(Stockage, ContainerChainsStopAtEightAndNeverLoop) {
    // c[0] holds nothing; c[i] sits in c[i-1].
    std::vector<std::int64_t> c = {nouveau("caisse-rangement")};
    for (int i = 1; i < 8; ++i) c.push_back(nouveau("caisse-rangement", c.back()));
    EXPECT_EQ(message_de([&] { nouveau("lampe-torche", c[7]); }), sans_erreur);  // 8 containers above
    const auto neuvieme = nouveau("caisse-rangement", c[6]);
    ranger(c[7], std::nullopt);
    ranger(neuvieme, c[7]);  // now a chain c0..c6, c7 apart holding the ninth
    ranger(c[7], c[6]);      // c7 back under c6: the ninth has 8 containers above
    EXPECT_EQ(message_de([&] { nouveau("lampe-torche", neuvieme); }), boucle);

    EXPECT_EQ(message_de([&] { ranger(c[0], c[2]); }), boucle);  // a box into what it contains
    EXPECT_EQ(message_de([&] { ranger(c[3], c[3]); }), boucle);
    EXPECT_EQ(lire_objet(c_, c[0]).contenant_id, std::nullopt);  // the refusal wrote nothing
}

TEST_F(Stockage, ContentsFollowTheirContainerAndLeaveItWhenMoved) {
    const auto caisse = nouveau("caisse-rangement");
    const auto torche = nouveau("lampe-torche", caisse);
    // At once after the insert, not only after the next move.
    auto t = lire_objet(c_, torche);
    EXPECT_EQ(t.contenant_id, caisse);
    EXPECT_EQ(t.x, std::nullopt);

    poser_objet(c_, caisse, chalet_, cave_chalet_, 0.2, 0.3);
    t = lire_objet(c_, torche);
    EXPECT_EQ(t.habitation_id, chalet_);
    EXPECT_EQ(t.piece_uid, cave_chalet_);
    EXPECT_EQ(t.x, std::nullopt);
    EXPECT_EQ(t.contenant_id, caisse);

    poser_objet(c_, torche, maison_, cuisine_, 1, 0);
    t = lire_objet(c_, torche);
    EXPECT_EQ(t.contenant_id, std::nullopt);
    EXPECT_EQ(t.x, 1);
    const auto cle = [&] {
        auto r = c_.preparer("SELECT rangement FROM objets WHERE id = ?1");
        r.lier(1, caisse);
        r.pas();
        return r.texte(0);
    };
    EXPECT_TRUE(std::regex_match(cle(), std::regex("[0-9a-f]{32}")));
    const auto premiere = cle();
    nouveau("piles", caisse);
    EXPECT_EQ(cle(), premiere);  // the key is drawn once for good
}

TEST_F(Stockage, ARemovedContainerReleasesItsContentsUntilPutBack) {
    const auto sac = nouveau("sac-a-dos");
    const auto torche = nouveau("lampe-torche", sac);
    retirer(sac, true);
    EXPECT_EQ(lire_objet(c_, torche).contenant_id, std::nullopt);
    EXPECT_EQ(message_de([&] { poser_objet(c_, sac, chalet_, "", std::nullopt, std::nullopt); }),
              "Cet objet a été retiré : remettez-le d'abord.");
    EXPECT_EQ(lire_objet(c_, torche).habitation_id, maison_);
    EXPECT_EQ(message_de([&] { nouveau("piles", sac); }), "Cet objet a été retiré : remettez-le d'abord.");
    retirer(sac, false);
    EXPECT_EQ(lire_objet(c_, torche).contenant_id, sac);
}

TEST_F(Stockage, MovesAndContainersRefuseWhatTheyCannotTake) {
    const auto torche = nouveau("lampe-torche");
    const auto eolienne = nouveau("eolienne");
    struct Cas {
        const char* quoi;
        std::function<void()> action;
        const char* attendu;
    };
    const Cas cas[] = {
        {"into a torch", [&] { nouveau("piles", torche); }, "On ne range rien dans cet objet."},
        {"into nothing known", [&] { nouveau("piles", 999); }, "Objet introuvable : 999"},
        {"unknown object moved", [&] { poser_objet(c_, 999, maison_, "", std::nullopt, std::nullopt); },
         "Objet introuvable : 999"},
        {"bounds included", [&] { poser_objet(c_, torche, maison_, cuisine_, 1, 0); }, sans_erreur},
        {"x past 1", [&] { poser_objet(c_, torche, maison_, cuisine_, 1.0001, 0); }, "place d'objet hors de la pièce"},
        {"x without y", [&] { poser_objet(c_, torche, maison_, cuisine_, 0.5, std::nullopt); },
         "place d'objet hors de la pièce"},
        {"torch on the roof", [&] { poser_objet(c_, torche, maison_, "toit", std::nullopt, std::nullopt); },
         "Cet objet ne se pose pas sur le toit."},
        {"turbine on the roof", [&] { poser_objet(c_, eolienne, maison_, "toit", 0.1, 0.1); }, sans_erreur},
        {"missing place", [&] { poser_objet(c_, torche, 999, "", std::nullopt, std::nullopt); },
         "Lieu d'habitation introuvable."},
        {"room of the other place", [&] { poser_objet(c_, torche, maison_, cave_chalet_, std::nullopt, std::nullopt); },
         "Cette pièce n'existe plus dans ce lieu."},
    };
    for (const auto& k : cas) EXPECT_EQ(message_de(k.action), k.attendu) << k.quoi;

    auto fantome = lire_objet(c_, torche);
    fantome.id = 999;
    EXPECT_EQ(message_de([&] { ecrire_objet(c_, fantome); }), "Objet introuvable : 999");
}

TEST_F(Stockage, LoadingFiltersByPlaceAndRemovalInIdOrder) {
    const auto a = nouveau("lampe-torche");
    const auto b = nouveau("piles");
    const auto c = nouveau("bougies");
    poser_objet(c_, c, chalet_, "", std::nullopt, std::nullopt);
    retirer(b, true);
    c_.executer("UPDATE objets SET etiquettes = '{\"pas\": \"une liste\"}' WHERE id = " + std::to_string(a));
    const auto ids = [](const std::vector<Objet>& objets) {
        std::vector<std::int64_t> v;
        for (const auto& o : objets) v.push_back(*o.id);
        return v;
    };
    EXPECT_EQ(ids(charger_objets(c_, maison_, false)), (std::vector<std::int64_t>{a}));
    EXPECT_EQ(ids(charger_objets(c_, maison_, true)), (std::vector<std::int64_t>{a, b}));
    EXPECT_EQ(ids(charger_objets(c_, std::nullopt, true)), (std::vector<std::int64_t>{a, b, c}));
    EXPECT_TRUE(lire_objet(c_, a).etiquettes.empty());
    EXPECT_EQ(lire_objet(c_, b).retire_le, "2024-06-01");
}

TEST_F(Stockage, AFirstPageIsTheStartOfTheWholeList) {
    // Rooms alternate, so that the (place, room) order is not the id order;
    // the other place's rows and removed ones fall in between.
    for (int i = 0; i < 12; ++i) {
        const auto id = FoyerAvecLieux::nouveau("piles", [&](Objet& o) {
            o.piece_uid = i % 2 ? cuisine_ : cave_;
            if (i % 4 == 3) o.habitation_id = chalet_, o.piece_uid = cave_chalet_;
        });
        if (i % 5 == 1) retirer(id, true);
    }
    const auto ids = [](const std::vector<Objet>& objets) {
        std::vector<std::int64_t> v;
        for (const auto& o : objets) v.push_back(*o.id);
        return v;
    };
    for (const bool retires : {false, true}) {
        const auto tous = ids(charger_objets(c_, maison_, retires));
        ASSERT_EQ(tous.size(), retires ? 9u : 7u);
        EXPECT_TRUE(std::is_sorted(tous.begin(), tous.end()));
        for (const std::size_t limite : {std::size_t{1}, std::size_t{4}, tous.size(), tous.size() + 3}) {
            const std::vector debut(tous.begin(), tous.begin() + static_cast<std::ptrdiff_t>(std::min(limite, tous.size())));
            EXPECT_EQ(ids(charger_objets(c_, maison_, retires, static_cast<std::int64_t>(limite))), debut)
                << "limit " << limite << (retires ? " with removed rows" : "");
        }
    }
}

TEST_F(Stockage, ReadingCompletesWithSettingsAndTerritory) {
    auto frigo = lire_objet(c_, nouveau("refrigerateur"));
    frigo.acquis_le = "2024-06-01";
    ecrire_objet(c_, frigo);
    c_.executer("INSERT INTO objets_reglages(genre, format, poids_g) VALUES ('refrigerateur', '', 55000)");
    auto lu = lire_objet(c_, *frigo.id);
    EXPECT_EQ(lu.poids_prevu_g, 55000);
    EXPECT_EQ(lu.garantie_jusquau, "2026-06-01");
    EXPECT_TRUE(lu.ajoute_le.has_value());
    foyer::ecrire_reglage(c_, "territoire", "us");
    EXPECT_EQ(charger_objets(c_, maison_, false).at(0).garantie_jusquau, "2025-06-01");
}

// The rules' read gives what the full read gives but the fields it leaves
// empty, derived figures included, on objects with every field filled in.
TEST_F(Stockage, TheRulesReadMatchesTheFullReadButTheFieldsItLeaves) {
    const auto caisse = nouveau("caisse-rangement");
    const auto remplir = [&](Objet& o) {
        o.nom = " Réserve ";
        o.x = 0.25;
        o.y = 0.75;
        o.etiquettes = {"cave", "hiver"};
        o.notes = "Sous l'escalier";
        o.marque = "Marque";
        o.modele = "Modèle";
        o.numero_serie = "SN-1";
        o.acquis_le = "2024-06-01";
        o.mis_en_service_le = "2024-07-01";
        o.entretien_mois = 6;
        o.entretien_le = "2025-01-15";
        o.remplissage = 40;
        o.etat_achat = "neuf";
        o.garantie_mois = 36;
        o.prix = 120;
        o.vendeur = "Boutique";
        o.notice = "https://example.org/notice";
        o.puissance_w = 900;
        o.longueur_m = 2;
        o.section_mm2 = 1.5;
        o.volume_l = 5;
        o.kcal = 1200;
        o.contenant_id = caisse;
    };
    FoyerAvecLieux::nouveau("groupe-electrogene", remplir);
    FoyerAvecLieux::nouveau("eau", [&](Objet& o) {
        remplir(o);
        o.garantie_mois.reset();
        o.format = "bidon-5l";
    });
    FoyerAvecLieux::nouveau("conserves", [&](Objet& o) {
        remplir(o);
        o.peremption = "2026-02-01";
        o.etat_achat = "occasion";
    });
    FoyerAvecLieux::nouveau("argent-liquide", [&](Objet& o) { o.format = "billet-20"; });
    const auto retire = nouveau("lampe-torche");
    retirer(retire, true);
    c_.executer("INSERT INTO objets_reglages(genre, format, kcal) VALUES ('conserves', '', 950)");
    foyer::ecrire_reglage(c_, "territoire", "uk");
    c_.executer("INSERT INTO objets_photos (objet_id, photo) SELECT id, x'00' FROM objets LIMIT 1");
    c_.executer("UPDATE objets SET habitation_id = " + std::to_string(chalet_) + ", piece_uid = '" + cave_chalet_ +
                "' WHERE genre = 'eau'");

    auto attendus = charger_objets(c_, std::nullopt, false);
    for (auto& o : attendus) {
        o.photo = false;
        o.etiquettes.clear();
        o.notes.clear();
        o.marque.clear();
        o.modele.clear();
        o.numero_serie.clear();
        o.motif_retrait.clear();
        o.poids_g.reset();
        o.montant.reset();
        o.prix.reset();
        o.vendeur.clear();
        o.notice.clear();
        o.puissance_w.reset();
        o.longueur_m.reset();
        o.section_mm2.reset();
        // Derived for lists only.
        o.poids_prevu_g.reset();
        o.entretien_prevu_mois.reset();
        o.prochain_entretien.reset();
        o.a_remplacer_le.reset();
    }
    // The reviews' and plans' read: the position and the present container
    // too, but nothing of upkeep or warranty.
    auto des_revues = attendus;
    for (auto& o : des_revues) {
        o.mis_en_service_le.reset();
        o.entretien_mois.reset();
        o.entretien_le.reset();
        o.etat_achat.clear();
        o.garantie_mois.reset();
        o.garantie_prevue_mois.reset();
        o.garantie_jusquau.reset();
    }
    const auto avec_plans = charger_objets_des_revues_et_plans(c_);
    ASSERT_EQ(avec_plans.size(), des_revues.size());
    for (std::size_t i = 0; i < avec_plans.size(); ++i)
        EXPECT_EQ(objet_en_json(avec_plans[i]), objet_en_json(des_revues[i])) << i;
    EXPECT_EQ(std::count_if(avec_plans.begin(), avec_plans.end(), [](const Objet& o) { return o.contenant_id; }), 3);

    for (auto& o : attendus) {
        o.x.reset();
        o.y.reset();
        o.contenant_id.reset();
    }
    const auto lus = charger_objets_des_regles(c_);
    ASSERT_EQ(lus.size(), 5u);
    for (std::size_t i = 0; i < lus.size(); ++i) EXPECT_EQ(objet_en_json(lus[i]), objet_en_json(attendus[i])) << i;

    // One place's for the reviews, and one place's with an expiry date: the
    // same objects, read alike, as the whole reads hold of them.
    const auto en_json = [](const std::vector<Objet>& liste) {
        auto j = nlohmann::ordered_json::array();
        for (const auto& o : liste) j.push_back(objet_en_json(o));
        return j;
    };
    std::size_t a_peremption = 0;
    for (const auto lieu : {maison_, chalet_}) {
        std::vector<Objet> pour_les_revues, perissables;
        for (std::size_t i = 0; i < lus.size(); ++i)
            if (lus[i].habitation_id == lieu) {
                auto o = des_revues[i];
                o.x.reset();
                o.y.reset();
                o.contenant_id.reset();
                pour_les_revues.push_back(o);
                if (o.peremption) perissables.push_back(o);
            }
        a_peremption += perissables.size();
        EXPECT_EQ(en_json(charger_objets_des_revues(c_, lieu)), en_json(pour_les_revues)) << lieu;
        EXPECT_EQ(en_json(charger_objets_a_peremption(c_, lieu)), en_json(perissables)) << lieu;
    }
    EXPECT_EQ(a_peremption, 1u);
}

// The kept whole-household reads answer, after each kind of change, what
// reading the table afresh answers: in place, added at the end, removed,
// put back in the middle, deleted, moved with a container, a container
// removed, undone, many changes at once, settings and territory.
TEST_F(Stockage, TheKeptReadsFollowEveryChangeAsAFreshReadWould) {
    const auto caisse = nouveau("caisse-rangement");
    const auto lampe = nouveau("lampe-torche", caisse);
    std::vector<std::int64_t> ids;
    for (const char* genre : {"eau", "riz", "radio", "refrigerateur", "conserve-legumes"})
        ids.push_back(FoyerAvecLieux::nouveau(genre, [](Objet& o) { o.acquis_le = "2024-06-01"; }));
    FoyerAvecLieux::nouveau("eau", [&](Objet& o) { o.habitation_id = chalet_; o.piece_uid = cave_chalet_; });
    const auto quantite = [&](std::int64_t id, double q) {
        auto o = lire_objet(c_, id);
        o.quantite = q;
        ecrire_objet(c_, o);
    };
    const auto verifier = [&](const std::string& apres) {
        EXPECT_EQ(*objets_des_regles_gardes(c_), charger_objets_des_regles(c_)) << apres;
        EXPECT_EQ(*objets_des_revues_et_plans_gardes(c_), charger_objets_des_revues_et_plans(c_)) << apres;
    };
    verifier("the first read");
    const std::vector<std::pair<std::string, std::function<void()>>> changements = {
        {"a quantity", [&] { quantite(ids[1], 7); }},
        {"an object added", [&] { ids.push_back(nouveau("sac-couchage")); }},
        {"one removed", [&] { retirer(ids[2], true); }},
        {"put back", [&] { retirer(ids[2], false); }},
        {"one deleted", [&] { c_.executer("DELETE FROM objets WHERE id = " + std::to_string(ids[0])); }},
        {"a container moved", [&] {
             auto o = lire_objet(c_, caisse);
             o.piece_uid = cave_;
             ecrire_objet(c_, o);
         }},
        {"a container removed", [&] { retirer(caisse, true); }},
        {"a change undone", [&] {
             base::Transaction t(c_);
             quantite(ids[3], 40);
             retirer(lampe, true);
         }},
        {"many at once", [&] {
             base::Transaction t(c_);
             for (int i = 0; i < 5000; ++i) quantite(ids[4], i);
             t.valider();
         }},
        {"a setting", [&] {
             c_.executer("INSERT INTO objets_reglages(genre, format, kcal, volume_l) VALUES ('riz', '', 3600, 2)");
         }},
        {"the territory", [&] { foyer::ecrire_reglage(c_, "territoire", "us"); }},
        {"a place deleted", [&] { c_.executer("DELETE FROM habitations WHERE id = " + std::to_string(chalet_)); }},
    };
    for (const auto& [nom, changer] : changements) {
        changer();
        verifier(nom);
    }

    // A change to one object updates the kept list where it is, unless a
    // caller still holds it: that one stays as it was read.
    const std::weak_ptr<const std::vector<Objet>> vue = objets_des_regles_gardes(c_);
    quantite(ids[1], 8);
    const auto apres = objets_des_regles_gardes(c_);
    EXPECT_EQ(apres, vue.lock());
    const auto& tenue = apres;
    const auto copie = *tenue;
    quantite(ids[1], 9);
    EXPECT_EQ(*tenue, copie);
    verifier("a held list");
    // Read inside a transaction that is then undone: nothing of it is kept.
    {
        base::Transaction t(c_);
        quantite(ids[1], 10);
        verifier("inside a transaction");
    }
    verifier("after it");
}

TEST_F(Stockage, QuantitiesSpreadInIdOrder) {
    struct Cas {
        std::vector<double> avant;
        double total;
        std::vector<double> apres;
    };
    const Cas cas[] = {
        {{2, 2, 2}, 3, {2, 1, 0}},
        {{2, 2, 2}, 10, {2, 2, 6}},
        {{2, 2}, 4, {2, 2}},
        {{1, 1, 1}, 2, {1, 1, 0}},
        {{1, 1, 1}, 5, {1, 1, 3}},
        {{4}, 1, {1}},
    };
    for (const auto& k : cas) {
        std::vector<ObjetEquipement> lignes;
        for (double q : k.avant) {
            const auto id = nouveau("extincteur");
            c_.executer("UPDATE objets SET quantite = " + std::to_string(q) + " WHERE id = " + std::to_string(id));
            lignes.push_back({id, cuisine_, "extincteur", std::nullopt, std::nullopt, q});
        }
        repartir_quantite(c_, lignes, k.total);
        std::vector<double> apres;
        for (const auto& l : lignes) apres.push_back(lire_objet(c_, l.id).quantite);
        EXPECT_EQ(apres, k.apres) << k.total;
    }
}

TEST_F(Stockage, LoadedObjectsKnowWhichHaveAPhotoAndWhatHoldsThem) {
    const auto caisse = nouveau("caisse-rangement");
    const auto lampe = nouveau("lampe-torche", caisse);
    const auto radio = nouveau("radio");
    c_.executer("INSERT INTO objets_photos (objet_id, photo) VALUES (" + std::to_string(lampe) + ", X'00'), (" +
                std::to_string(radio) + ", X'00')");
    const auto liste = charger_objets(c_, std::nullopt, false);
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_FALSE(liste[0].photo);
    EXPECT_TRUE(liste[1].photo);
    EXPECT_TRUE(liste[2].photo);
    EXPECT_EQ(liste[1].contenant_id, caisse);
    EXPECT_EQ(liste[2].contenant_id, std::nullopt);
    EXPECT_TRUE(lire_objet(c_, lampe).photo);
    EXPECT_FALSE(lire_objet(c_, caisse).photo);
}

TEST_F(Stockage, LoadingUsesThePlaceAndStorageKeyIndexes) {
    const auto plan = [&](const std::string& sql) {
        auto r = c_.preparer("EXPLAIN QUERY PLAN " + sql);
        std::string lignes;
        while (r.pas()) lignes += r.texte(3) + "\n";
        return lignes;
    };
    // A file opened before the place index existed gains it at its opening.
    c_.executer("DROP INDEX objets_habitation");
    foyer::preparer_base_foyer(c_);
    // A place's rows come in id order from the index: a first page reads
    // its rows alone, without sorting the whole place first.
    const auto par_lieu = plan(requete_charger_objets(true));
    EXPECT_NE(par_lieu.find("USING INDEX objets_habitation"), std::string::npos) << par_lieu;
    EXPECT_EQ(par_lieu.find("TEMP B-TREE"), std::string::npos) << par_lieu;
    // The container of each row is one index lookup, never a scan of the table.
    for (const auto& p : {par_lieu, plan(requete_charger_objets(false))}) {
        EXPECT_NE(p.find("USING INDEX objets_rangement"), std::string::npos) << p;
        EXPECT_EQ(p.find("SCAN c"), std::string::npos) << p;
    }
}

TEST(TrouverObjetLibre, SkipsTakenRowsAndResumesAfterTheLastMatch) {
    const std::vector<ObjetEquipement> lignes = {
        {1, "a", "extincteur", {}, {}, 1}, {2, "a", "extincteur", {}, {}, 1}, {3, "b", "extincteur", {}, {}, 1},
        {4, "a", "extincteur", {}, {}, 1}, {5, "a", "chaudiere", {}, {}, 1}};
    const std::vector<bool> pris = {false, true, false, false, false};
    CurseurEquipement curseur{lignes, pris, "a", "extincteur", 0, lignes.size()};
    EXPECT_EQ(trouver_objet_libre(curseur), 0u);
    EXPECT_EQ(trouver_objet_libre(curseur), 3u);
    EXPECT_EQ(trouver_objet_libre(curseur), std::nullopt);
    EXPECT_EQ(curseur.position, lignes.size());
}

}  // namespace
}  // namespace tarvik::objets
