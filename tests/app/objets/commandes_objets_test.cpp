// The object commands through the real registry: record reading, nesting,
// bagging, reserve draws and put-backs, the catalogue listing, per-kind
// settings and per-place targets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/commandes/langue.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/ouverture.h"
#include "tests/app/commandes_kit.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// The fixture saves one place with two rooms, then works mostly through commands. Direct SQL
// serves to plant rows or failures and to read tables that the listings don't show.
class CommandesObjets : public ::testing::Test {
protected:
    CommandesObjets() {
        banc.etats.enregistrer(foyer_);
        maison = foyer::ecrire_habitation(c(), foyer::habitation_depuis_json(objets::test::lieu_avec_pieces("Maison", "principal")));
        // The place is read back because the tests need the uids of its stored rooms. `at` throws
        // if the place has fewer than two.
        const auto pieces = foyer::exiger_habitation(c(), maison).amenagement.pieces;
        cuisine = pieces.at(0).uid;
        cave = pieces.at(1).uid;
    }

    // The very connection the commands use, so SQL run here sees their writes, and temporary
    // triggers created here act on them.
    base::Connexion& c() { return foyer_->connexion; }

    // Saves an object of the main place's kitchen; answers its id.
    std::int64_t objet(const std::string& genre, json champs = json::object()) {
        // The place and the kind always overwrite what the caller passed, while the room is only a
        // default: a test can give `piece_uid` to put the object in the cellar.
        champs["habitation_id"] = maison;
        champs["genre"] = genre;
        if (!champs.contains("piece_uid")) champs["piece_uid"] = cuisine;
        const auto r = banc.appeler("enregistrer_objet", {{"objet", champs}});
        // A non-fatal check, since Google Test's ASSERT macros cannot be used in a function that
        // returns a value. A failed save then answers 0.
        EXPECT_TRUE(r.resultat) << r.erreur.value_or("");
        return r.resultat ? r.resultat->get<std::int64_t>() : 0;
    }

    // Finds one object in the full listing, removed ones included. A null answer therefore means
    // that the row is gone, not merely that the object is out of service.
    json lu(std::int64_t id) {
        const auto liste = banc.appeler("objets", {{"habitationId", maison}, {"retires", true}}).resultat;
        for (const auto& o : *liste)
            if (o["id"] == id) return o;
        return nullptr;
    }

    // Answers a fixed text on success, so a test that expects a refusal shows plainly that the
    // command went through.
    std::string erreur(const std::string& commande, const json& arguments) {
        return banc.appeler(commande, arguments).erreur.value_or("(réussite)");
    }

    // Reads the synchronisation clock. Comparing it before and after a command tells whether the
    // command recorded a change.
    std::int64_t lamport() {
        auto r = c().preparer("SELECT lamport FROM synchro_horloge");
        r.pas();
        return r.entier(0);
    }

    std::shared_ptr<foyer::EtatFoyer> foyer_ = std::make_shared<foyer::EtatFoyer>(foyer::ouvrir_base_foyer());
    test::BancCommandes banc;
    std::int64_t maison = 0;
    std::string cuisine, cave;
};

TEST_F(CommandesObjets, TheReserveCaseReadsItsKeysByType) {
    const auto prefixe = std::string("Commande consommer_reserve : argument « case » invalide: ");
    // Read with an empty format, which the catalogue makes its first one.
    EXPECT_EQ(erreur("consommer_reserve", {{"case", {{"habitation_id", maison}, {"genre", "eau"}, {"inconnu", 1}}},
                                           {"quantite", 1}}),
              "Il n'y en a que 0 dans ce lieu.");
    // Each case pairs a badly typed record with the end of its message. In the third, -3 is a
    // valid integer for the reader, which goes on to report the null `genre`: the reader checks
    // types, not whether the place exists.
    const struct {
        json case_;
        std::string attendu;
    } refus[] = {
        {{{"habitation_id", maison}, {"genre", "eau"}, {"format", nullptr}}, "champ « format » : texte attendu, null reçu"},
        {{{"habitation_id", 3.5}, {"genre", "eau"}}, "champ « habitation_id » : entier attendu, nombre décimal reçu"},
        {{{"habitation_id", -3}, {"genre", nullptr}}, "champ « genre » : texte attendu, null reçu"},
        {{{"habitation_id", maison}}, "champ « genre » : manquant"},
        {json::array({maison, "eau", ""}), "objet CaseInventaire attendu, liste reçue"},
    };
    for (const auto& r : refus) EXPECT_EQ(erreur("consommer_reserve", {{"case", r.case_}, {"quantite", 1}}), prefixe + r.attendu);
    // A missing argument is worded differently from one that cannot be read.
    EXPECT_EQ(erreur("remettre_reserve", {{"quantite", 1}}), "Commande remettre_reserve : argument « case » manquant.");
}

// An object may have up to eight containers above it. The test covers loops first, then the depth
// limit, then what happens to the contents when a container is removed, put back or moved.
TEST_F(CommandesObjets, NestingStaysATreeOfAtMostEightContainers) {
    const auto boucle = "Un objet ne se range pas dans ce qu'il contient.";
    const auto sac = objet("sac-a-dos");
    // The bag already exists, so this is an update that would put it inside itself.
    EXPECT_EQ(erreur("enregistrer_objet", {{"objet", {{"id", sac}, {"habitation_id", maison}, {"genre", "sac-a-dos"},
                                                      {"contenant_id", sac}}}}),
              boucle);
    const auto lampe = objet("lampe-torche");
    // The torch also points at itself, but its kind holds nothing, and that refusal comes before
    // the one about loops.
    EXPECT_EQ(erreur("enregistrer_objet", {{"objet", {{"id", lampe}, {"habitation_id", maison}, {"genre", "lampe-torche"},
                                                      {"contenant_id", lampe}}}}),
              "On ne range rien dans cet objet.");
    // A loop in two steps: the crate goes into the bag, then the bag is refused inside the crate.
    const auto caisse = objet("caisse-rangement", {{"contenant_id", sac}});
    EXPECT_EQ(erreur("enregistrer_objet", {{"objet", {{"id", sac}, {"habitation_id", maison}, {"genre", "sac-a-dos"},
                                                      {"contenant_id", caisse}}}}),
              boucle);

    // k[0] in the cellar holds k[1], which holds k[2] ... down to k[7].
    std::vector<std::int64_t> k{objet("coffre-fort", {{"piece_uid", cave}})};
    // Each crate names the previous one as its container. `objet` sends the kitchen as their room,
    // yet they end up in the cellar with the safe at the top.
    for (int i = 1; i < 8; ++i) k.push_back(objet("caisse-etanche", {{"contenant_id", k.back()}}));
    // Eight containers stand above these batteries, which is still allowed. The position sent with
    // them is dropped, because a contained object has none of its own.
    const auto huit = objet("piles", {{"contenant_id", k[7]}, {"x", 0.5}, {"y", 0.5}});
    const auto liste = lu(huit);
    EXPECT_EQ(liste["contenant_id"], k[7]);
    EXPECT_EQ(liste["piece_uid"], cave);
    EXPECT_EQ(liste["x"], nullptr);
    // An update into a container elsewhere takes the container's room and drops its own position.
    const auto deplacee = banc.appeler("enregistrer_objet", {{"objet", {{"id", lampe}, {"habitation_id", maison}, {"genre", "lampe-torche"},
                                                             {"piece_uid", cuisine}, {"x", 0.1}, {"y", 0.1}, {"contenant_id", k[0]}}}});
    // An update answers the id of the object it changed.
    EXPECT_EQ(deplacee.resultat, json(lampe));
    EXPECT_EQ(lu(lampe)["piece_uid"], cave);
    EXPECT_EQ(lu(lampe)["y"], nullptr);
    // This ninth crate is accepted because only eight containers stand above it. Anything put
    // inside it would have nine, which is refused with the same sentence as a loop.
    const auto neuvieme = objet("caisse-etanche", {{"contenant_id", k[7]}});
    EXPECT_EQ(erreur("enregistrer_objet", {{"objet", {{"habitation_id", maison}, {"genre", "piles"}, {"contenant_id", neuvieme}}}}),
              boucle);

    // One key per container, drawn on first use and reused after.
    auto r = c().preparer("SELECT rangement, (SELECT count(*) FROM objets o WHERE o.range_dans = c.rangement)"
                          " FROM objets c WHERE id = ?1");
    // The contents point at the container's `rangement` key through `range_dans`, not at its row
    // id.
    r.lier(1, k[7]);
    ASSERT_TRUE(r.pas());
    // The key is 32 lowercase hexadecimal digits.
    EXPECT_EQ(r.texte(0).size(), 32u);
    EXPECT_EQ(r.texte(0).find_first_not_of("0123456789abcdef"), std::string::npos);
    // The batteries and the ninth crate share the one key.
    EXPECT_EQ(r.entier(1), 2);

    // A removed container holds nothing and takes nothing until it is back.
    // The removal answers the row as it now is, for the page to redraw it alone.
    const auto retire = banc.appeler("retirer_objet", {{"id", k[7]}, {"motif", "perdu"}}).resultat;
    ASSERT_TRUE(retire);
    EXPECT_EQ((*retire)["id"], k[7]);
    EXPECT_EQ((*retire)["motif_retrait"], "perdu");
    // The contents read as being in no container while theirs is removed. The link itself is kept,
    // since it shows again once the container is put back.
    EXPECT_EQ(lu(huit)["contenant_id"], nullptr);
    const auto en_service = banc.appeler("objets", {{"habitationId", maison}, {"retires", false}}).resultat;
    // Thirteen objects were saved: the bag, the torch, the first crate, the eight of `k`, the
    // batteries and the ninth crate. One is removed, which leaves twelve.
    EXPECT_EQ(en_service->size(), 12u);
    for (const auto& o : *en_service) EXPECT_NE(o["id"], k[7]);
    EXPECT_EQ(lu(k[7])["motif_retrait"], "perdu");
    EXPECT_EQ(erreur("enregistrer_objet", {{"objet", {{"habitation_id", maison}, {"genre", "piles"}, {"contenant_id", k[7]}}}}),
              "Cet objet a été retiré : remettez-le d'abord.");
    EXPECT_EQ(erreur("enregistrer_objet", {{"objet", {{"id", k[7]}, {"habitation_id", maison}, {"genre", "caisse-etanche"}}}}),
              "Cet objet a été retiré : remettez-le d'abord.");
    // The object is already removed, yet the message is about the reason: an unknown reason is
    // reported first.
    EXPECT_EQ(erreur("retirer_objet", {{"id", k[7]}, {"motif", "vendu"}}), "motif de retrait inconnu : vendu");
    EXPECT_EQ(banc.appeler("remettre_objet", {{"id", k[7]}}).texte, "null");
    EXPECT_EQ(lu(huit)["contenant_id"], k[7]);

    // Moving the top container takes all eight levels along.
    const auto deplace = banc.appeler("deplacer_objet", {{"id", k[0]}, {"habitationId", maison}, {"pieceUid", cuisine},
                                                         {"x", nullptr}, {"y", nullptr}}).resultat;
    ASSERT_TRUE(deplace);
    // The move answers the whole row, equal to what the listing gives.
    EXPECT_EQ(*deplace, lu(k[0]));
    EXPECT_EQ(lu(huit)["piece_uid"], cuisine);
    // An x without its y is refused, even though 0.2 would be a valid coordinate.
    EXPECT_EQ(erreur("deplacer_objet", {{"id", k[0]}, {"habitationId", maison}, {"pieceUid", cuisine}, {"x", 0.2}}),
              "place d'objet hors de la pièce");
}

// A long place's first page comes alone, in the order of the whole list.
TEST_F(CommandesObjets, TheFirstPageOfAPlaceComesAlone) {
    std::vector<std::int64_t> ids;
    // Five objects alike in everything but their ids, so the order of the page can be told from
    // the ids alone.
    for (int i = 0; i < 5; ++i) ids.push_back(objet("lampe-frontale"));
    const auto page = banc.appeler("objets", {{"habitationId", maison}, {"limite", 3}}).resultat;
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*page)[i]["id"], ids[i]);
    // Without `limite` the whole list comes. Zero is refused rather than taken as "no limit".
    EXPECT_EQ(banc.appeler("objets", {{"habitationId", maison}}).resultat->size(), 5u);
    EXPECT_EQ(erreur("objets", {{"habitationId", maison}, {"limite", 0}}),
              "Commande objets : argument « limite » invalide (nombre entier positif attendu).");
}

// The same torch is bagged in two goes, 2 of 5 and then the remaining 3, which shows the row
// shrinking first and disappearing next. The later steps cover an item not packed and a container
// that is not empty.
TEST_F(CommandesObjets, BaggingMovesAllOrPartOfAnObjectIntoTheBag) {
    // The baby's birth year is computed as last year, so the child stays under three whatever the
    // day the test runs.
    c().executer("INSERT INTO membres (id, prenom, categorie, annee_naissance) VALUES (1, 'Ana', 'adulte', NULL),"
                 " (2, 'Noé', 'bebe', CAST(strftime('%Y', 'now') AS INTEGER) - 1)");
    const auto lampe = objet("lampe-frontale", {{"quantite", 5}, {"acquis_le", "2024-03-02"}});
    const auto article = banc.appeler("ranger_objet_dans_sac", {{"objetId", lampe}, {"membreId", 1}, {"quantite", 2}});
    ASSERT_TRUE(article.resultat) << *article.erreur;
    EXPECT_EQ(lu(lampe)["quantite"], 3.0);
    // Reads the item again at each call, so the same lambda shows the row after every bagging.
    const auto ligne = [&] {
        auto r = c().preparer("SELECT nom, quantite, present, leger, ajoute_le FROM sac_articles WHERE id = ?1");
        r.lier(1, article.resultat->get<std::int64_t>());
        EXPECT_TRUE(r.pas());
        return json{r.texte(0), r.reel(1), r.entier(2), r.entier(3), r.texte(4)};
    };
    // The item takes the kind's label as its name and the object's acquisition date as its own
    // date.
    EXPECT_EQ(ligne(), json({"Lampe frontale", 2.0, 1, 0, "2024-03-02"}));

    // Three units are left, so 3.5 is refused as asking for more than there is, with the same
    // message as zero and a negative number.
    for (const auto& [q, texte] : {std::pair{0.0, "0"}, {-1.0, "-1"}, {3.5, "3.5"}})
        EXPECT_EQ(erreur("ranger_objet_dans_sac", {{"objetId", lampe}, {"membreId", 1}, {"quantite", q}}),
                  std::string("Quantité invalide : ") + texte);
    EXPECT_EQ(erreur("ranger_objet_dans_sac", {{"objetId", lampe}, {"membreId", 2}, {"quantite", 1}}),
              "Avant 3 ans, pas de sac : rangez l'objet dans celui de l'adulte qui porte ses affaires.");
    EXPECT_EQ(erreur("ranger_objet_dans_sac", {{"objetId", lampe}, {"membreId", 9}, {"quantite", 1}}), "Membre introuvable.");

    // The rest joins the same present item, and the object's row goes.
    EXPECT_EQ(banc.appeler("ranger_objet_dans_sac", {{"objetId", lampe}, {"membreId", 1}, {"quantite", 3}}).resultat,
              article.resultat);
    // Bagging the whole object deletes its row. This differs from `retirer_objet`, which keeps the
    // row with a reason.
    EXPECT_EQ(lu(lampe), nullptr);
    // The 2 units already packed and the 3 that followed make 5 on a single item.
    EXPECT_EQ(ligne()[1], 5.0);
    EXPECT_EQ(erreur("ranger_objet_dans_sac", {{"objetId", lampe}, {"membreId", 1}, {"quantite", 1}}),
              "Objet introuvable : " + std::to_string(lampe));

    // An item listed but not packed takes the bagged quantity alone.
    c().executer("UPDATE sac_articles SET present = 0");
    const auto torche = objet("lampe-frontale", {{"quantite", 4}});
    EXPECT_EQ(banc.appeler("ranger_objet_dans_sac", {{"objetId", torche}, {"membreId", 1}, {"quantite", 1}}).resultat,
              article.resultat);
    // The item still held 5 from before but was marked as not packed, so the old figure is
    // replaced: 1, not 6. It is marked as packed again.
    EXPECT_EQ(ligne()[1], 1.0);
    EXPECT_EQ(ligne()[2], 1);

    // A container holding an object in service must be emptied first; a removed one does not count.
    const auto sac = objet("sac-a-dos");
    const auto dedans = objet("piles", {{"contenant_id", sac}});
    EXPECT_EQ(erreur("ranger_objet_dans_sac", {{"objetId", sac}, {"membreId", 1}, {"quantite", 1}}), "Videz d'abord ce contenant.");
    // Removing the batteries keeps their row but takes them out of service, which is enough for
    // the bag to count as empty.
    ASSERT_TRUE(banc.appeler("retirer_objet", {{"id", dedans}, {"motif", "perdu"}}).resultat);
    EXPECT_TRUE(banc.appeler("ranger_objet_dans_sac", {{"objetId", sac}, {"membreId", 1}, {"quantite", 1}}).resultat);
    EXPECT_EQ(erreur("ranger_objet_dans_sac", {{"objetId", dedans}, {"membreId", 1}, {"quantite", 1}}), "Cet objet a été retiré.");
}

// Temporary triggers make one precise write fail in the middle of a command. The listing taken
// before and after must then be the same text, which shows that the earlier writes of that command
// were undone.
TEST_F(CommandesObjets, AFailingWriteLeavesTheObjectsAsTheyWere) {
    c().executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte')");
    // Taking 2 uses up this object and half of the next one, so a failure at the end has changes
    // on both rows to undo.
    const auto a = objet("eau", {{"quantite", 1}, {"peremption", "2026-03-01"}});
    const auto b = objet("eau", {{"quantite", 2}, {"peremption", "2026-05-01"}});
    const auto avant = banc.appeler("objets").texte;

    // The log row is the take-out's last write: its failure undoes the draw.
    c().executer("CREATE TEMP TRIGGER echec_journal BEFORE INSERT ON objets_consommations"
                 " BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    const json case_{{"habitation_id", maison}, {"genre", "eau"}};
    // The text raised by the trigger comes through in the command's error, which proves that the
    // failure is the planted one.
    EXPECT_NE(erreur("consommer_reserve", {{"case", case_}, {"quantite", 2}}).find("disque plein"), std::string::npos);
    EXPECT_EQ(banc.appeler("objets").texte, avant);

    // Bagging: the item is not added when the object cannot leave.
    c().executer("CREATE TEMP TRIGGER echec_retrait BEFORE DELETE ON objets BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    // The quantity is the whole object, so this bagging has to delete the row, and the trigger
    // blocks exactly that.
    EXPECT_NE(erreur("ranger_objet_dans_sac", {{"objetId", a}, {"membreId", 1}, {"quantite", 1}}).find("disque plein"),
              std::string::npos);
    auto articles = c().preparer("SELECT count(*) FROM sac_articles");
    articles.pas();
    // No item may remain in the bag, otherwise the same water would be counted both there and
    // among the objects.
    EXPECT_EQ(articles.entier(0), 0);
    EXPECT_EQ(banc.appeler("objets").texte, avant);

    // A whole object leaves with secure deletion on: its photo and access code go with it.
    c().executer("DROP TRIGGER echec_retrait");
    c().executer("PRAGMA secure_delete = OFF");  // the removal switches it on itself
    c().executer("CREATE TEMP TABLE effacements (sur INTEGER)");
    // Notes the setting in force at the very moment a row is deleted; reading it after the command
    // would not tell what it was then.
    c().executer("CREATE TEMP TRIGGER note_effacement AFTER DELETE ON objets"
                 " BEGIN INSERT INTO effacements SELECT secure_delete FROM pragma_secure_delete; END");
    // The trigger on the consumption log is still in place, so this success also shows that
    // bagging adds no row to that log.
    ASSERT_TRUE(banc.appeler("ranger_objet_dans_sac", {{"objetId", b}, {"membreId", 1}, {"quantite", 2}}).resultat);
    auto sur = c().preparer("SELECT group_concat(sur) FROM effacements");
    sur.pas();
    // A single "1" means one deletion, made with the setting on. Two deletions would give "1,1".
    EXPECT_EQ(sur.texte(0), "1");
}

TEST_F(CommandesObjets, TakeOutsDrawOnWhatExpiresFirst) {
    // Saved first but expiring last, so drawing in id order would pick it first and fail the test.
    const auto tard = objet("eau", {{"quantite", 1.5}, {"peremption", "2026-05-01"}});
    const auto tot = objet("eau", {{"quantite", 1}, {"peremption", "2026-03-01"}, {"piece_uid", cave}});
    // The blank format is trimmed to nothing and then read as the kind's first format, which the
    // log below shows as "bouteille".
    const json case_{{"habitation_id", maison}, {"genre", "eau"}, {"format", " "}};
    const auto r = banc.appeler("consommer_reserve", {{"case", case_}, {"quantite", 2}});
    ASSERT_TRUE(r.resultat) << *r.erreur;
    // `quantite` is the amount taken from each object, not what is left. The 2 asked for split
    // into 1 from the earlier date, now used up, and 1 from the later one, which keeps 0.5.
    EXPECT_EQ(r.texte, R"([{"objet_id":)" + std::to_string(tot) + R"(,"piece_uid":")" + cave +
                           R"(","quantite":1.0,"peremption":"2026-03-01","epuise":true},{"objet_id":)" +
                           std::to_string(tard) + R"(,"piece_uid":")" + cuisine +
                           R"(","quantite":1.0,"peremption":"2026-05-01","epuise":false}])");
    EXPECT_EQ(lu(tot)["motif_retrait"], "consomme");
    // A used-up object keeps the quantity it had when it was removed instead of dropping to zero.
    EXPECT_EQ(lu(tot)["quantite"], 1.0);
    EXPECT_EQ(lu(tard)["quantite"], 0.5);
    // The log carries the whole 2 taken, not the share of each object.
    auto journal = c().preparer("SELECT habitation_id, genre, format, quantite FROM objets_consommations");
    ASSERT_TRUE(journal.pas());
    EXPECT_EQ(json({journal.entier(0), journal.texte(1), journal.texte(2), journal.reel(3)}),
              json({maison, "eau", "bouteille", 2.0}));

    // Undated free objects come last, in id order; the name matches trimmed, ASCII case aside.
    const auto premiere = objet("libre", {{"nom", "bougies"}});
    const auto datee = objet("libre", {{"nom", "BOUGIES"}, {"peremption", "2030-01-01"}});
    const auto seconde = objet("libre", {{"nom", "bougies"}});
    // Must not be drawn: ignoring case for ASCII letters alone leaves "É" and "é" different, as
    // the refusal for "bougiés" below confirms.
    objet("libre", {{"nom", "bougiÉs"}});
    const auto ordre = banc.appeler("consommer_objets", {{"habitationId", maison}, {"genre", "libre"}, {"nom", " Bougies "},
                                                         {"quantite", 3}});
    ASSERT_TRUE(ordre.resultat) << *ordre.erreur;
    std::vector<std::int64_t> ids;
    for (const auto& l : *ordre.resultat) ids.push_back(l["objet_id"]);
    // The dated object comes first although it was saved second; the two undated ones follow by
    // id.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{datee, premiere, seconde}));
    EXPECT_EQ(erreur("consommer_objets", {{"habitationId", maison}, {"genre", "libre"}, {"nom", "bougiés"}, {"quantite", 1}}),
              "Il n'y en a que 0 dans ce lieu.");

    EXPECT_EQ(erreur("consommer_objets", {{"habitationId", maison}, {"genre", "eau"}, {"quantite", 0}}), "Quantité à prendre invalide.");
    EXPECT_EQ(erreur("consommer_reserve", {{"case", case_}, {"quantite", -1}}), "Quantité invalide.");
    // An extinguisher is not a kind that is used up by quantity, so the command refuses it
    // whatever the amount.
    EXPECT_EQ(erreur("consommer_reserve", {{"case", {{"habitation_id", maison}, {"genre", "extincteur"}}}, {"quantite", 1}}),
              "Cet objet ne se décompte pas.");
}

// The level applies to the last unit only: 3 bags at 40 hold 2 + 0.4 = 2.4 units, and a draw is
// made on that total.
TEST_F(CommandesObjets, FillLevelsCountTheLastUnitPartly) {
    const auto prendre = [&](double q) {
        return banc.appeler("consommer_objets", {{"habitationId", maison}, {"genre", "aliments-secs"}, {"quantite", q}});
    };
    const auto sac = [&] { return objet("aliments-secs", {{"quantite", 3}, {"remplissage", 40}}); };
    // From 2.4, taking 0.4 leaves 2.0, so two full bags and no level. Taking 0.5 leaves 1.9, so
    // two bags with the last at 90. Taking 1.4 leaves 1.0, a single full bag.
    const struct {
        double pris;
        double quantite;
        json remplissage;
    } cas[] = {{0.4, 2, nullptr}, {0.5, 2, 90.0}, {2.4 - 1.0, 1, nullptr}};
    for (const auto& k : cas) {
        const auto id = sac();
        ASSERT_TRUE(prendre(k.pris).resultat) << k.pris;
        EXPECT_EQ(lu(id)["quantite"], k.quantite) << k.pris;
        EXPECT_EQ(lu(id)["remplissage"], k.remplissage) << k.pris;
        // Clears the table so that the next case has a single bag to draw on.
        c().executer("DELETE FROM objets");
    }

    // 2.4 in all: a hair above is the same quantity, a thousandth above is refused.
    sac();
    // The refusal quotes the quantity with its partly filled unit, 2.4, not the three bags stored.
    EXPECT_EQ(erreur("consommer_objets", {{"habitationId", maison}, {"genre", "aliments-secs"}, {"quantite", 2.401}}),
              "Il n'y en a que 2.4 dans ce lieu.");
    // An excess of 1e-10 is within the tolerance and empties the object instead of being refused.
    const auto tout = prendre(2.4 + 1e-10);
    ASSERT_TRUE(tout.resultat) << *tout.erreur;
    EXPECT_EQ((*tout.resultat)[0]["epuise"], true);
    // `retires` is left out here, and removed objects are then not listed.
    EXPECT_EQ(banc.appeler("objets", {{"habitationId", maison}}).texte, "[]");

    // A level stored on a kind without one (a peer's row) counts once, then goes.
    const auto eau = objet("eau", {{"quantite", 3}});
    // Written by SQL to stand for a row received from another device.
    c().executer("UPDATE objets SET remplissage = 50 WHERE id = " + std::to_string(eau));
    ASSERT_TRUE(banc.appeler("consommer_objets", {{"habitationId", maison}, {"genre", "eau"}, {"quantite", 1}}).resultat);
    // 3 units at 50 make 2.5, and taking 1 leaves 1.5. As this kind has no level, the remainder is
    // stored in the quantity itself, not as 2 units with the last at 50.
    EXPECT_EQ(lu(eau)["quantite"], 1.5);
    EXPECT_EQ(lu(eau)["remplissage"], nullptr);
    EXPECT_EQ(erreur("consommer_objets", {{"habitationId", maison}, {"genre", "eau"}, {"quantite", 1.6}}),
              "Il n'y en a que 1.5 dans ce lieu.");
}

// Both tins are used up in one take-out, the later expiry last. A put-back must bring back that
// last one, add to it while it is in service, and leave the other alone.
TEST_F(CommandesObjets, APutBackRevivesTheLastUsedUp) {
    const json case_{{"habitation_id", maison}, {"genre", "conserves"}, {"format", "thon"}};
    EXPECT_EQ(erreur("remettre_reserve", {{"case", case_}, {"quantite", 1}}), "Rien à remettre dans ce lieu.");
    const auto ancienne = objet("conserves", {{"format", "thon"}, {"quantite", 2}, {"peremption", "2027-01-01"}});
    const auto derniere = objet("conserves", {{"format", "thon"}, {"quantite", 1}, {"peremption", "2028-01-01"}, {"piece_uid", cave}});
    // Another format of the same kind, in service throughout: it must neither be drawn on nor
    // receive what is put back.
    objet("conserves", {{"format", "plat"}, {"quantite", 4}});
    // Taking 3 empties both: 2 from the one that expires in 2027, then 1 from the other.
    ASSERT_TRUE(banc.appeler("consommer_reserve", {{"case", case_}, {"quantite", 3}}).resultat);
    EXPECT_EQ(lu(ancienne)["motif_retrait"], "consomme");
    EXPECT_EQ(lu(derniere)["motif_retrait"], "consomme");

    EXPECT_EQ(banc.appeler("remettre_reserve", {{"case", case_}, {"quantite", 0.5}}).texte, "null");
    const auto revenue = lu(derniere);
    EXPECT_EQ(revenue["retire_le"], nullptr);
    // The revived object holds only what was put back. The 1 it kept from before its removal is
    // not added, otherwise this would read 1.5.
    EXPECT_EQ(revenue["quantite"], 0.5);
    // It comes back to the room where it was.
    EXPECT_EQ(revenue["piece_uid"], cave);
    EXPECT_EQ(lu(ancienne)["motif_retrait"], "consomme");

    // Back in service, it takes the next put-back on top.
    EXPECT_EQ(banc.appeler("remettre_reserve", {{"case", case_}, {"quantite", 1}}).texte, "null");
    EXPECT_EQ(lu(derniere)["quantite"], 1.5);
    auto journal = c().preparer("SELECT group_concat(quantite, ' ') FROM objets_consommations");
    journal.pas();
    // Put-backs go into the same log as take-outs, with a negative quantity: 3 taken, then 0.5 and
    // 1 returned.
    EXPECT_EQ(journal.texte(0), "3.0 -0.5 -1.0");
}

// Every writer that adds to a stored quantity checks the total, not only
// the amount given: a total that would not be finite, or an object past its
// own maximum, is refused and nothing is written.
TEST_F(CommandesObjets, PutBacksThatWouldOverflowAreRefusedAndWriteNothing) {
    // A double stops near 1.8e308. Both stored values are finite, but adding 1e308 to either goes
    // past that end: 1e308 + 1e308 and 1.7e308 + 1e308.
    c().executer("INSERT INTO membres (id, prenom, categorie) VALUES (1, 'Ana', 'adulte');"
                 "INSERT INTO stock_articles (id, categorie, nom, quantite, unite, emplacement)"
                 " VALUES (1, 'eau', 'Bidon', 1e308, 'L', '');"
                 "INSERT INTO sac_articles (membre_id, nom, quantite, present) VALUES (1, 'Lampe frontale', 1.7e308, 1);");
    // Half a unit below the maximum of 1,000,000, so putting back 1 would reach 1,000,000.5.
    objet("eau", {{"quantite", 999'999.5}});
    const auto lampe = objet("lampe-frontale", {{"quantite", 5}});
    // Set by SQL because this amount is far beyond the maximum an object may hold. It lets the
    // bagging below ask for 1e308 without exceeding what the object has.
    c().preparer("UPDATE objets SET quantite = 1e308 WHERE id = ?1").lier(1, lampe).pas();
    const json thon{{"habitation_id", maison}, {"genre", "conserves"}, {"format", "thon"}};
    objet("conserves", {{"format", "thon"}, {"quantite", 1}});
    // Uses up the tuna, so that its put-back takes the path that revives an object rather than the
    // one that adds to it.
    ASSERT_TRUE(banc.appeler("consommer_reserve", {{"case", thon}, {"quantite", 1}}).resultat);

    // Gathers in one text every quantity and log count that the four commands could change.
    // `ifnull` is needed because in SQLite a NULL makes the whole concatenation NULL, and
    // `group_concat` would then skip the object.
    const auto etat = [&] {
        auto r = c().preparer(
            "SELECT (SELECT group_concat(quantite) FROM stock_articles) || '|' || "
            "(SELECT count(*) FROM consommations) || '|' || "
            "(SELECT group_concat(id || ':' || quantite || ':' || ifnull(remplissage, '-') || ':' || ifnull(retire_le, '-'))"
            " FROM objets) || '|' || (SELECT count(*) FROM objets_consommations) || '|' || "
            "(SELECT group_concat(quantite) FROM sac_articles)");
        r.pas();
        return r.texte(0);
    };
    const auto avant = etat();
    const std::string illisible = "Quantité trop grande : le total ne serait plus un nombre lisible.";
    const std::string au_dela = "Quantité trop grande : le total dépasserait 1000000.";
    // One case for each way of adding to a quantity: the stock, an object in service, a revived
    // object and a bag item. Objects are held to the maximum, the other two to a finite total.
    const struct {
        const char* commande;
        json arguments;
        std::string attendu;
    } cas[] = {
        {"remettre", {{"id", 1}, {"quantite", 1e308}}, illisible},
        {"remettre_reserve", {{"case", {{"habitation_id", maison}, {"genre", "eau"}}}, {"quantite", 1}}, au_dela},
        {"remettre_reserve", {{"case", thon}, {"quantite", 2e6}}, au_dela},  // the used-up object revived
        {"ranger_objet_dans_sac", {{"objetId", lampe}, {"membreId", 1}, {"quantite", 1e308}}, illisible},
    };
    for (const auto& k : cas) EXPECT_EQ(erreur(k.commande, k.arguments), k.attendu) << k.commande;
    // Checked after all four refusals together: no quantity, removal date or log row may have
    // moved.
    EXPECT_EQ(etat(), avant);
    regler_langue_interface(Langue::anglais);
    EXPECT_EQ(erreur("remettre", {{"id", 1}, {"quantite", 1e308}}),
              "Quantity too large: the total would no longer be a readable number.");
    EXPECT_EQ(erreur("remettre_reserve", {{"case", thon}, {"quantite", 2e6}}),
              "Quantity too large: the total would exceed 1000000.");
    regler_langue_interface(Langue::francais);
}

// Runs jq over `fichier` and answers what it printed, trimmed.
std::string jq(const std::string& filtre, const std::filesystem::path& fichier) {
    // The filter and the path are put between single quotes for the shell, so neither may contain
    // one; the filters below use double quotes only.
    const std::string commande = "jq -c -r '" + filtre + "' '" + fichier.string() + "'";
    std::FILE* flux = popen(commande.c_str(), "r");
    // Non-fatal, as the function returns a value; the next line leaves with an empty text when the
    // process could not be started.
    EXPECT_NE(flux, nullptr);
    if (!flux) return {};
    std::string sortie;
    // `fgets` hands over at most 511 characters at a time, so a longer line arrives in pieces that
    // are joined in `sortie`.
    char tampon[512];
    while (std::fgets(tampon, sizeof tampon, flux)) sortie += tampon;
    // `pclose` gives the exit status, so a filter that jq rejects fails here with the command
    // shown.
    EXPECT_EQ(pclose(flux), 0) << commande;
    while (!sortie.empty() && sortie.back() == '\n') sortie.pop_back();
    return sortie;
}

TEST_F(CommandesObjets, TheCatalogueListsEveryKindOnce) {
    const auto r = banc.appeler("catalogue_objets");
    ASSERT_TRUE(r.resultat);
    // The process id in the name keeps test runs going on at the same time from sharing the file.
    const auto fichier = std::filesystem::temp_directory_path() / ("catalogue-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before jq opens it.
    std::ofstream(fichier) << r.texte;
    EXPECT_EQ(jq("length", fichier), "364");
    // The same count after `unique` means that no kind is listed twice.
    EXPECT_EQ(jq("[.[].genre] | unique | length", fichier), "364");
    EXPECT_EQ(jq(".[0].genre, .[-1].genre", fichier), "station\ncarburant");
    // `keys_unsorted` keeps the order of the file, where jq's `keys` would sort the names and hide
    // a change of order.
    EXPECT_EQ(jq(".[0] | keys_unsorted | join(\",\")", fichier),
              "genre,famille,fiche,pieces,perissable,poids_g,kcal,volume_l,utilite,entretien,formats,vrac,materiel,"
              "achete,electrique,rallonge,pese");
    // "libre" can be saved as an object's kind, as other tests do, but it is not part of the
    // catalogue.
    EXPECT_EQ(jq("[.[] | select(.genre == \"libre\")] | length", fichier), "0");
    EXPECT_EQ(jq("[.[].famille] | unique | length", fichier), "18");
    // jq prints one result per line, so the expected text holds the six counts in the order of the
    // filters.
    EXPECT_EQ(jq("([.[] | select(.vrac)] | length), ([.[] | select(.materiel)] | length),"
                 " ([.[] | select(.achete)] | length), ([.[] | select(.electrique)] | length),"
                 " ([.[] | select(.perissable)] | length), ([.[] | select(.fiche != null)] | length)",
                 fichier),
              "18\n216\n349\n71\n67\n110");
    EXPECT_EQ(jq("[.[] | select(.rallonge) | .genre] | join(\",\")", fichier), "rallonge");
    EXPECT_EQ(jq("[.[] | select(.pese | not) | .genre] | sort | join(\",\")", fichier),
              "citerne-souple,cuve-eau-pluie,cuve-fioul,cuve-gaz-aerienne,cuve-gaz-enterree");
    // The first format carries the kind's own figures, 1550 g for 1.5 litres, and is the one that
    // an empty format stands for.
    EXPECT_EQ(jq(".[] | select(.genre == \"eau\") | [.poids_g, .volume_l, .formats[0].cle, .formats[0].poids_g,"
                 " .formats[0].conservation_mois, .entretien[0].geste, .entretien[0].fiche]",
                 fichier),
              "[1550,1.5,\"bouteille\",1550,null,\"peremption\",null]");
    EXPECT_EQ(jq("[.[] | select(.famille == \"papiers\") | select(.achete or .materiel)] | length", fichier), "0");
    std::filesystem::remove(fichier);
}

TEST_F(CommandesObjets, EveryKindOfTheCatalogueCarriesItsUsefulnessLevels) {
    const auto liste = *banc.appeler("catalogue_objets").resultat;
    ASSERT_EQ(liste.size(), 364u);
    // Levels by kind, each as three numbers in the order of the loop below: home, on foot, by car.
    std::map<std::string, std::vector<int>> niveaux;
    for (const auto& e : liste) {
        const auto& u = e.at("utilite");
        ASSERT_TRUE(u.is_object()) << e.at("genre");
        ASSERT_EQ(u.size(), 3u) << e.at("genre");
        auto& n = niveaux[e.at("genre").get<std::string>()];
        for (const char* cle : {"maison", "a_pied", "voiture"}) {
            // Rejects negative and decimal numbers; together with the upper bound below, each
            // level is a whole number from 0 to 3.
            ASSERT_TRUE(u.at(cle).is_number_unsigned()) << e.at("genre") << " " << cle;
            n.push_back(u.at(cle).get<int>());
            EXPECT_LE(n.back(), 3) << e.at("genre") << " " << cle;
        }
    }
    const std::map<std::string, std::vector<int>> attendus = {
        // Named by the United States basic kit (2/2/2) and the United Kingdom home kit (2/0/0).
        {"lingettes", {2, 2, 2}},
        // Named by the United Kingdom home kit alone.
        {"gants-nitrile", {2, 0, 0}},
        // Named by the United States basic kit alone.
        {"bache", {2, 2, 2}},
        {"cles-coupure", {2, 2, 2}},
        // On every list, but the catalogue sheet's own levels stand.
        {"radio", {3, 3, 3}},
        {"sifflet", {1, 3, 2}},
        // On no list.
        {"cafe", {0, 0, 0}},
        {"tronconneuse", {0, 0, 0}},
        {"chargeur-solaire", {0, 0, 0}},
    };
    // `at` throws when an expected kind is not in the catalogue, instead of adding an empty entry
    // as `[]` would.
    for (const auto& [genre, n] : attendus) EXPECT_EQ(niveaux.at(genre), n) << genre;
}

TEST_F(CommandesObjets, SettingsKeepTheirLimitsAndAResaveWritesNothing) {
    const auto regler = [&](json reglage) { return erreur("regler_objet", {{"reglage", reglage}}); };
    // Upper bounds are included: 10,000,000 g passes and half a gram more is refused. Zero is
    // valid for calories but not for a weight or a volume. The record may also be a list read by
    // position, as the "rallonge" case shows, unlike the reserve case, which must be an object.
    const struct {
        json reglage;
        std::string attendu;
    } cas[] = {
        {{{"genre", "eau"}, {"poids_g", 0}}, "Poids unitaire invalide."},
        {{{"genre", "eau"}, {"poids_g", 10'000'000.5}}, "Poids unitaire invalide."},
        {{{"genre", "eau"}, {"kcal", -1}}, "Calories invalides."},
        {{{"genre", "eau"}, {"kcal", 1'000'000.5}}, "Calories invalides."},
        {{{"genre", "eau"}, {"volume_l", 0}}, "Contenance invalide."},
        {{{"genre", "eau"}, {"notes", std::string(2001, 'n')}}, "Notes : 2000 caractères au plus."},
        {{{"genre", "eau "}, {"poids_g", 1}}, "genre inconnu : eau "},
        {{{"genre", "rallonge"}, {"format", "x"}, {"poids_g", 1}}, "format inconnu pour rallonge : x"},
        {{{"genre", "eau"}, {"poids_g", 10'000'000}, {"kcal", 0}, {"volume_l", 1'000'000}}, "(réussite)"},
        {json::array({"rallonge", "", 900, nullptr, nullptr, "  "}), "(réussite)"},
        {{{"genre", "piles"}, {"format", " aa "}, {"notes", std::string(1000, 'e') + "éé" + std::string(998, 'e')}},
         "(réussite)"},
    };
    // The record is cut to 80 bytes in the failure text, as some cases carry about two thousand
    // characters of notes.
    for (const auto& k : cas) EXPECT_EQ(regler(k.reglage), k.attendu) << k.reglage.dump().substr(0, 80);
    const auto reglages = *banc.appeler("reglages_objets").resultat;
    ASSERT_EQ(reglages.size(), 3u);
    // Saved without a format, the water setting is stored under "bouteille", and the whole numbers
    // given come back as decimals.
    EXPECT_EQ(reglages[0], json({{"genre", "eau"}, {"format", "bouteille"}, {"poids_g", 10'000'000.0}, {"kcal", 0.0},
                                 {"volume_l", 1'000'000.0}, {"notes", ""}}));
    EXPECT_EQ(reglages[1]["format"], "aa");
    EXPECT_EQ(reglages[1]["notes"].get<std::string>().size(), 2002u);  // 2000 characters, two of them of two bytes

    const auto avant = lamport();
    // Naming the format explicitly reaches the same row with the same values, so nothing is
    // written and the clock stays put. A needless write would otherwise be passed on as a change.
    EXPECT_EQ(regler({{"genre", "eau"}, {"format", "bouteille"}, {"poids_g", 10'000'000}, {"kcal", 0}, {"volume_l", 1'000'000}}),
              "(réussite)");
    EXPECT_EQ(lamport(), avant);
    EXPECT_EQ(regler({{"genre", "eau"}, {"poids_g", 1600}}), "(réussite)");
    EXPECT_GT(lamport(), avant);

    // Nothing left to carry: the row goes; deleting an absent one is no error.
    EXPECT_EQ(regler({{"genre", "eau"}, {"notes", "   "}}), "(réussite)");
    EXPECT_EQ(regler({{"genre", "eau"}}), "(réussite)");
    const auto liste = banc.appeler("reglages_objets").resultat;
    ASSERT_EQ(liste->size(), 2u);
    EXPECT_EQ((*liste)[0]["genre"], "piles");
    // This kind has no format, so the empty one stays empty. Its notes were two spaces and were
    // trimmed away.
    EXPECT_EQ((*liste)[1], json({{"genre", "rallonge"}, {"format", ""}, {"poids_g", 900.0}, {"kcal", nullptr},
                                 {"volume_l", nullptr}, {"notes", ""}}));
}

TEST_F(CommandesObjets, TargetsNotMetAreListedWithWhatThePlaceHolds) {
    const auto definir = [&](json objectif) { return erreur("definir_objectif", {{"objectif", objectif}}); };
    // The cases with place 999 show the order of the checks: the kind, then the quantity, then the
    // place. A new target for the same kind and format replaces the old one, so water ends at 3,
    // not 100,000. A target of 0 deletes the row, and repeating it is no error.
    const struct {
        json objectif;
        std::string attendu;
    } cas[] = {
        {{{"habitation_id", maison}, {"genre", "eau"}, {"quantite", -1}}, "Objectif invalide."},
        {{{"habitation_id", maison}, {"genre", "eau"}, {"quantite", 100'000.5}}, "Objectif invalide."},
        {{{"habitation_id", 999}, {"genre", "eau "}, {"quantite", 1}}, "genre inconnu : eau "},
        {{{"habitation_id", 999}, {"genre", "eau"}, {"quantite", -1}}, "Objectif invalide."},
        {{{"habitation_id", 999}, {"genre", "eau"}, {"quantite", 1}}, "Lieu d'habitation introuvable."},
        {{{"habitation_id", maison}, {"genre", "eau"}}, "Commande definir_objectif : argument « objectif » invalide: "
                                                        "champ « quantite » : manquant"},
        {{{"habitation_id", maison}, {"genre", "eau"}, {"quantite", 100'000}}, "(réussite)"},
        {{{"habitation_id", maison}, {"genre", "eau"}, {"quantite", 3}}, "(réussite)"},
        {json::array({maison, "aliments-secs", "riz", 3}), "(réussite)"},
        {{{"habitation_id", maison}, {"genre", "conserves"}, {"quantite", 1}}, "(réussite)"},
        {{{"habitation_id", maison}, {"genre", "conserves"}, {"quantite", 0}}, "(réussite)"},
        {{{"habitation_id", maison}, {"genre", "conserves"}, {"quantite", 0}}, "(réussite)"},
        {{{"habitation_id", maison}, {"genre", "piles"}, {"format", "aa"}, {"quantite", 4}}, "(réussite)"},
    };
    for (const auto& k : cas) EXPECT_EQ(definir(k.objectif), k.attendu) << k.objectif.dump();
    const auto avant = lamport();
    // Same target with its format spelled out: it matches the stored row, so no change is
    // recorded.
    EXPECT_EQ(definir({{"habitation_id", maison}, {"genre", "eau"}, {"format", "bouteille"}, {"quantite", 3}}), "(réussite)");
    EXPECT_EQ(lamport(), avant);

    // Three water bottles saved without a format count for "bouteille"; 2.5 of rice; removed and bagged objects don't count.
    objet("eau", {{"quantite", 2.9999999995}});
    objet("aliments-secs", {{"format", "riz"}, {"quantite", 3}, {"remplissage", 50}});
    objet("piles", {{"format", "aa"}, {"quantite", 0.5}, {"remplissage", 50}});
    // Ten batteries would more than meet the target of 4 if removed objects were counted.
    const auto retiree = objet("piles", {{"format", "aa"}, {"quantite", 10}});
    ASSERT_TRUE(banc.appeler("retirer_objet", {{"id", retiree}, {"motif", "perime"}}).resultat);
    const auto m = std::to_string(maison);
    // Rice holds 2 full units and one at 50, that is 2.5 of 3. The tinned food target was deleted
    // by its 0 and does not appear.
    EXPECT_EQ(banc.appeler("objectifs_manquants").texte,
              R"([{"habitation_id":)" + m + R"(,"genre":"aliments-secs","format":"riz","objectif":3.0,"possede":2.5},)" +
                  R"({"habitation_id":)" + m + R"(,"genre":"piles","format":"aa","objectif":4.0,"possede":0.5}])");
    // A place without targets gives an empty list, while a null place lists the targets of every
    // place: water, rice and batteries, met or not.
    EXPECT_EQ(banc.appeler("objectifs_objets", {{"habitationId", maison + 1}}).texte, "[]");
    EXPECT_EQ(banc.appeler("objectifs_objets", {{"habitationId", nullptr}}).resultat->size(), 3u);
}

// Does not use the fixture, which opens a base: here the household state is built without one, and
// that is the locked state.
TEST(CommandesObjetsVerrouillees, WritesAreRefusedWhileTheHouseholdIsLocked) {
    test::BancCommandes banc;
    banc.etats.enregistrer(std::make_shared<foyer::EtatFoyer>());
    // The record is valid in itself, so the refusal can only come from the lock.
    const auto r = banc.appeler("definir_objectif", {{"objectif", {{"habitation_id", 1}, {"genre", "eau"}, {"quantite", 1}}}});
    ASSERT_TRUE(r.erreur);
    EXPECT_NE(r.erreur->find("verrouillées"), std::string::npos) << *r.erreur;
}

}  // namespace
}  // namespace tarvik::app
