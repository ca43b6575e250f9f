// The benchmark households, built the same way by the benchmarks and by the
// tests that compare the rules' answers on them (smaller there).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/taches.h"

namespace tarvik::bancs {

// The households below are written by SQL, past the commands that would also
// have written each place's checklist: it is written here, so that the first
// measured run does not pay for it. Nothing of it is kept in memory.
inline void finir_comme_les_commandes(base::Connexion& c) {
    // The order matters: the checklists are written first and the connection's memories are
    // dropped last, so that whatever the synchronisation may have left there does not reach a
    // measured run. The callers commit their rows before coming here, since the checklists follow
    // from the places in the database.
    foyer::synchroniser_taches_des_lieux(c);
    c.oublier_memoires();
}

// The notification board's household: four places, 20,000 objects, 5,000
// stock articles with consumption logged, 500 reminders, go-bags and a
// running operation.
inline base::Connexion foyer_notifications(int objets = 20000, int articles = 5000, int rappels = 500) {
    auto c = foyer::ouvrir_base_foyer();
    // One transaction spans the whole build, down to the COMMIT in the last executer; in SQLite's
    // default mode each of the thousands of inserts would otherwise be a transaction of its own.
    // The loops below name places and members by ids 1 to 4, so they count on these being the
    // first rows of their tables. Dates written with date('now', ...) keep the same age whatever
    // the day of the run; the literal ones grow older.
    c.executer(
        "BEGIN;"
        "INSERT INTO habitations (nom, role, chauffage_combustion, foyer_chauffage, ramonage_le, chaudiere,"
        " entretien_chaudiere_le) VALUES ('Maison', 'principal', 1, 'ferme', date('now', '-350 days'), 'gaz',"
        " date('now', '-360 days')), ('Chalet', 'secondaire', 0, '', NULL, '', NULL),"
        " ('Abri', 'repli', 0, '', NULL, '', NULL), ('Caravane', 'secondaire', 0, '', NULL, '', NULL);"
        "INSERT INTO membres (prenom, categorie, sac_verifie_le) VALUES ('Léa', 'adulte', '2024-01-01'),"
        " ('Marc', 'adulte', NULL), ('Zoé', 'enfant', date('now')), ('Rex', 'animal', NULL);"
        "INSERT INTO operation (id, scenario, debut) VALUES (1, 'inondation', datetime('now', '-3 hours'));");
    auto sac = c.preparer(
        "INSERT INTO sac_articles (membre_id, nom, present, peremption, energie_le) VALUES (?1, ?2, ?3, ?4, ?5)");
    const char* noms_sac[] = {"Eau en bouteille", "Barres énergétiques", "Lampe frontale", "Piles AA",
                              "Batterie externe", "Trousse de secours"};
    // The remainders are tied to one another. Members 1 and 3 get the even i, hence only names 0,
    // 2 and 4, and members 2 and 4 the odd ones. The 20 absent articles, where i % 3 is 0, are all
    // water bottles or AA batteries (names 0 and 3). Changing a modulus or the length of noms_sac
    // changes who lacks what.
    for (int i = 0; i < 60; ++i) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset opens each turn and the one prepared statement serves the whole loop.
        sac.reinitialiser();
        sac.lier(1, std::int64_t{i % 4 + 1}).lier(2, std::string_view(noms_sac[i % 6])).lier(3, std::int64_t{i % 3 != 0});
        // The month stays between 1 and 9, which is what lets the leading zero be a literal: i = 8
        // gives 2025-09-15 and i = 9 starts again at 2025-01-15.
        sac.lier(4, "2025-0" + std::to_string(i % 9 + 1) + "-15").lier(5, std::string_view("2025-01-10")).pas();
    }
    const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "extincteur",
                            "refrigerateur", "detecteur-fumee", "groupe-electrogene", "batterie-externe"};
    auto objet = c.preparer(
        "INSERT INTO objets (habitation_id, genre, nom, quantite, acquis_le, peremption, ajoute_le)"
        " VALUES (?1, ?2, ?3, 2, date('now', ?4), ?5, '2024-01-01')");
    // Place and kind both follow the parity of i: places 1 and 3 hold only the even entries of
    // genres (eau, lampe-torche, aliments-secs and so on), places 2 and 4 only the odd ones.
    for (int i = 0; i < objets; ++i) {
        objet.reinitialiser();
        objet.lier(1, std::int64_t{i % 4 + 1}).lier(2, std::string_view(genres[i % 10]));
        objet.lier(3, "objet " + std::to_string(i));
        // Bound as a SQLite date modifier, not as a date: ages run from 0 to 899 days and then
        // repeat, so object 901 was acquired yesterday, like object 1.
        objet.lier(4, "-" + std::to_string(i % 900) + " days");
        // One object in seven has an expiry date, and the parity of i picks its month: object 7
        // gets 2025-02-01, object 14 gets 2025-11-01. The others are given an explicit NULL.
        if (i % 7 == 0) objet.lier(5, "2025-" + std::string(i % 2 ? "02" : "11") + "-01");
        else objet.lier_nul(5);
        objet.pas();
    }
    const char* categories[] = {"eau", "nourriture", "medicaments", "energie"};
    auto article = c.preparer(
        "INSERT INTO stock_articles (categorie, nom, quantite, unite, peremption, litres_par_unite, kcal_par_unite,"
        " ajoute_le) VALUES (?1, ?2, 10, 'unité', date('now', ?3), 1.5, 400, '2025-01-01')");
    auto consommation = c.preparer(
        "INSERT INTO consommations (article_id, le, quantite) VALUES (?1, date('now', '-1 days'), 1)");
    for (int i = 0; i < articles; ++i) {
        article.reinitialiser();
        article.lier(1, std::string_view(categories[i % 4])).lier(2, "article " + std::to_string(i));
        // Offsets run from -40 to 359 days: article 0 expired 40 days ago, article 40 expires
        // today, article 399 in 359 days. That makes 40 expired articles in each full run of 400,
        // and with 40 articles or fewer, nothing but expired ones.
        article.lier(3, std::to_string(i % 400 - 40) + " days").pas();
        if (i % 5 == 0) {
            consommation.reinitialiser();
            // dernier_id() has to be read here, after the article's insert and before the
            // consumption's own, which would replace it with the id of the consumption.
            consommation.lier(1, c.dernier_id()).pas();
        }
    }
    auto rappel = c.preparer(
        "INSERT INTO notifications_rappels (mode, priorite, titre, echeance, recurrence) "
        "VALUES (?1, 'attention', ?2, datetime('now', ?3), 'quotidienne')");
    for (int i = 0; i < rappels; ++i) {
        rappel.reinitialiser();
        rappel.lier(1, std::string_view(i % 2 ? "operations" : "preparation")).lier(2, "rappel " + std::to_string(i));
        // Due times are one hour apart, starting 15,000 minutes (a little over ten days) ago:
        // reminder 250 falls due now and reminder 499 in 14,940 minutes. A count of 250 or less
        // therefore gives only overdue reminders.
        rappel.lier(3, std::to_string(i * 60 - 15000) + " minutes").pas();
    }
    c.executer(
        "INSERT INTO notifications_etats (cle, empreinte, acquittee_le) VALUES ('prep-perimes', 'n=1:x', "
        "datetime('now')); COMMIT;");
    return c;
}

// The home page's household: four places with their rooms and plans,
// 20,000 objects, 5,000 stock articles, go-bags and a running operation.
inline base::Connexion foyer_etat_general(int objets = 20000, int articles = 5000) {
    auto c = foyer::ouvrir_base_foyer();
    c.executer("BEGIN;");
    // The room list is JSON built by hand, with a comma before each room but the first. Levels go
    // round -1, 0 and 1. The uids p0 to p11 are what the objects' piece_uid refers to, so the 12
    // here and the i % 12 of the objects loop must change together.
    std::string pieces = "[";
    for (int p = 0; p < 12; ++p)
        pieces += std::string(p ? "," : "") + R"({"niveau":)" + std::to_string(p % 3 - 1) +
                  R"(,"usage":"piece","nom":"Pièce )" + std::to_string(p) + R"(","uid":"p)" + std::to_string(p) +
                  R"(","equipements":[]})";
    pieces += "]";
    auto lieu = c.preparer(
        "INSERT INTO habitations (nom, role, lat, lon, chauffage_combustion, expositions, pieces) "
        "VALUES (?1, ?2, ?3, 2.0, 1, 'inondation', ?4)");
    const char* roles[] = {"principal", "secondaire", "secondaire", "repli"};
    for (int i = 0; i < 4; ++i) {
        lieu.reinitialiser();
        lieu.lier(1, "Lieu " + std::to_string(i)).lier(2, std::string_view(roles[i])).lier(3, 45.0 + i * 0.01);
        // The four places share the same room list, so a uid such as p5 exists in each of them and
        // names one room only together with its place.
        lieu.lier(4, pieces).pas();
    }
    // A join without a condition: each place is paired with each of the four scenarios, 16 rows in
    // all. It reads habitations, so it must come after the loop that fills it. The plan answers
    // further down are for 'pandemie', one of the scenarios given here to place 1.
    c.executer(
        "INSERT INTO habitation_scenarios SELECT h.id, s.value FROM habitations h, "
        "json_each('[\"socle\",\"coupure\",\"inondation\",\"pandemie\"]') s;"
        "INSERT INTO membres (prenom, categorie, annee_naissance, sac_verifie_le) VALUES "
        "('Léa', 'adulte', 1985, '2024-01-01'), ('Tom', 'adulte', 1983, date('now')), ('Zoé', 'enfant', 2015, NULL),"
        " ('Rex', 'animal', NULL, NULL);"
        "INSERT INTO operation (id, scenario, habitation_id, debut) VALUES (1, 'inondation', 1, "
        "datetime('now', '-2 days'));"
        "INSERT INTO plan_contacts (nom, hors_zone) VALUES ('Mamie', 1), ('Voisin', 0);"
        "INSERT INTO plans_crise_reponses (habitation_id, scenario, cle, reponse) VALUES "
        "(1, 'pandemie', 'isolement', 'Chambre'), (1, 'pandemie', 'aide', 'Voisins');");
    auto sac = c.preparer(
        "INSERT INTO sac_articles (membre_id, nom, quantite, present, peremption, energie_le) VALUES (?1, ?2, 1, ?3, ?4, ?5)");
    const char* noms_sac[] = {"Eau en bouteille", "Barres énergétiques", "Lampe frontale", "Piles AA",
                              "Batterie externe", "Trousse de secours"};
    for (int i = 0; i < 60; ++i) {
        sac.reinitialiser();
        // Only members 1 to 3 are given articles, so Rex, the fourth, has an empty bag. As 6 is a
        // multiple of 3, each bag holds just two of the names, ten times each: member 1 has water
        // bottles and AA batteries.
        sac.lier(1, std::int64_t{i % 3 + 1}).lier(2, std::string_view(noms_sac[i % 6])).lier(3, std::int64_t{i % 5 != 0});
        sac.lier(4, "2026-0" + std::to_string(i % 9 + 1) + "-15").lier(5, std::string_view("2026-01-10")).pas();
    }
    const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "extincteur",
                            "refrigerateur", "detecteur-fumee", "groupe-electrogene", "batterie-externe"};
    auto objet = c.preparer(
        "INSERT INTO objets (habitation_id, piece_uid, genre, nom, quantite, acquis_le, peremption, ajoute_le)"
        " VALUES (?1, ?2, ?3, ?4, 2, date('now', ?5), ?6, '2024-01-01')");
    for (int i = 0; i < objets; ++i) {
        objet.reinitialiser();
        // As 12 is a multiple of 4, each place fills only three of its twelve rooms, one per
        // level: place 1 has its objects in p0, p4 and p8, and the other nine rooms stay empty.
        objet.lier(1, std::int64_t{i % 4 + 1}).lier(2, "p" + std::to_string(i % 12));
        objet.lier(3, std::string_view(genres[i % 10])).lier(4, "objet " + std::to_string(i));
        objet.lier(5, "-" + std::to_string(i % 900) + " days");
        // The last digit of i becomes the second digit of the day, which keeps it between 10 and
        // 19: object 7 gets 2026-01-17, object 14 gets 2026-11-14.
        if (i % 7 == 0) objet.lier(6, "2026-" + std::string(i % 2 ? "01" : "11") + "-1" + std::to_string(i % 10));
        else objet.lier_nul(6);
        objet.pas();
    }
    const char* categories[] = {"eau", "nourriture", "medicaments", "energie", "hygiene"};
    auto article = c.preparer(
        "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite, "
        "kcal_par_unite, ajoute_le) VALUES (?1, ?2, 10, 'unité', ?3, date('now', ?4), ?5, ?6, '2025-01-01')");
    for (int i = 0; i < articles; ++i) {
        article.reinitialiser();
        article.lier(1, std::string_view(categories[i % 5])).lier(2, "Article " + std::to_string(i));
        article.lier(3, std::string_view(i % 3 ? "Cellier" : "Cave"));
        article.lier(4, std::to_string(i % 400 - 40) + " days");
        // These two remainders are positions in categories: 0 is eau, which gets its litres, and 1
        // is nourriture, which gets its kilocalories. Reordering the array would put them on the
        // wrong articles.
        if (i % 5 == 0) article.lier(5, 1.5);
        if (i % 5 == 1) article.lier(6, 400.0);
        article.pas();
    }
    // Committed first, so that the checklists are worked out from the finished household and
    // outside this transaction.
    c.executer("COMMIT;");
    finir_comme_les_commandes(c);
    return c;
}

// The reviews' household: ten places, 20,000 objects, 5,000 stock articles.
inline base::Connexion foyer_10_lieux(int objets = 20000, int articles = 5000) {
    // No row written by the SQL below uses date('now'): two builds with the same counts insert the
    // same values whatever the day, and only their distance from today changes.
    auto c = foyer::ouvrir_base_foyer();
    c.executer("BEGIN;");
    auto lieu = c.preparer(
        "INSERT INTO habitations (nom, role, lat, lon, chauffage_combustion, expositions, pieces) VALUES "
        "(?1, ?2, ?3, 2.0, 1, 'inondation', ?4)");
    std::string pieces = "[";
    for (int p = 0; p < 12; ++p)
        pieces += std::string(p ? "," : "") + R"({"niveau":)" + std::to_string(p % 3 - 1) + R"(,"usage":"piece","nom":"Pièce )" +
                  std::to_string(p) + R"(","uid":"p)" + std::to_string(p) + R"(","equipements":["detecteur-fumee"]})";
    pieces += "]";
    for (int i = 0; i < 10; ++i) {
        lieu.reinitialiser();
        lieu.lier(1, "Lieu " + std::to_string(i)).lier(2, std::string_view(i == 0 ? "principal" : "secondaire"));
        lieu.lier(3, 45.0 + i * 0.01).lier(4, pieces).pas();
    }
    // Ten places by three scenarios give 30 rows, so the places must already be inserted.
    c.executer(
        "INSERT INTO habitation_scenarios SELECT h.id, s.value FROM habitations h, "
        "json_each('[\"socle\",\"coupure\",\"inondation\"]') s;"
        "INSERT INTO membres (prenom, categorie, annee_naissance) VALUES ('Léa', 'adulte', 1985), "
        "('Tom', 'adulte', 1983), ('Zoé', 'enfant', 2015), ('Rex', 'animal', NULL);");
    auto sac = c.preparer("INSERT INTO sac_articles (membre_id, nom, quantite, present, peremption) VALUES (?1, ?2, 1, ?3, ?4)");
    for (int i = 0; i < 120; ++i) {
        sac.reinitialiser();
        sac.lier(1, std::int64_t{i % 3 + 1}).lier(2, "Article " + std::to_string(i)).lier(3, std::int64_t{i % 5 != 0});
        if (i % 4 == 0) sac.lier(4, "2026-0" + std::to_string(i % 9 + 1) + "-15");
        sac.pas();
    }
    const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "extincteur",
                            "refrigerateur", "detecteur-fumee"};
    auto objet = c.preparer(
        "INSERT INTO objets (habitation_id, piece_uid, genre, nom, quantite, acquis_le, peremption, ajoute_le)"
        " VALUES (?1, ?2, ?3, ?4, 2, '2024-03-01', ?5, '2024-01-01')");
    for (int i = 0; i < objets; ++i) {
        objet.reinitialiser();
        // 10 and 12 share only the factor 2, so each place fills six of its twelve rooms: the even
        // uids for places 1, 3, 5, 7 and 9, the odd ones for the others.
        objet.lier(1, std::int64_t{i % 10 + 1}).lier(2, "p" + std::to_string(i % 12));
        objet.lier(3, std::string_view(genres[i % 8])).lier(4, "objet " + std::to_string(i));
        if (i % 7 == 0) objet.lier(5, "2026-" + std::string(i % 2 ? "01" : "11") + "-1" + std::to_string(i % 10));
        objet.pas();
    }
    const char* categories[] = {"eau", "nourriture", "medicaments", "energie", "hygiene"};
    auto article = c.preparer(
        "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite, "
        "kcal_par_unite, ajoute_le) VALUES (?1, ?2, 10, 'unité', ?3, ?4, ?5, ?6, '2025-01-01')");
    for (int i = 0; i < articles; ++i) {
        article.reinitialiser();
        article.lier(1, std::string_view(categories[i % 5])).lier(2, "Article " + std::to_string(i));
        article.lier(3, std::string_view(i % 3 ? "Cellier" : "Cave"));
        // Only odd articles reach this, so i % 4 is 1 or 3 here: article 1 gets 2026-06-20,
        // article 3 gets 2026-12-20.
        if (i % 2) article.lier(4, "2026-" + std::string(i % 4 == 1 ? "06" : "12") + "-20");
        if (i % 5 == 0) article.lier(5, 1.5);
        if (i % 5 == 1) article.lier(6, 400.0);
        article.pas();
    }
    c.executer("COMMIT;");
    finir_comme_les_commandes(c);
    return c;
}

}  // namespace tarvik::bancs
