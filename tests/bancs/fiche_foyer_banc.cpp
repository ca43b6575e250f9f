// Every section of the household sheet over a large household: 5,000
// objects (half in the main home, so counted as supplies), 1,000 stock
// articles, 300 map elements, a family plan, go-bags, 200 papers, 400 tasks
// and 10,000 logbook rows; then the sheet written within the largest tier's
// budget; and the whole assembly for a question that sets every flag, the
// time the household lock is held. The peer is the sqlcipher shell running
// the SELECTs each bench ran, recorded with their bound values on its first
// pass: fiche_foyer_shell.sh reads the file and the statements left at
// TARVIK_BANC_FICHE (default /tmp/tarvik-banc-fiche.sqlite, with .sql and
// .assemblage.sql).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "moteur/assistant/fiche_foyer.h"
#include "moteur/assistant/fiche_lieux_carte.h"
#include "moteur/assistant/fiche_membres_lieux.h"
#include "moteur/assistant/fiche_papiers_carnet.h"
#include "moteur/assistant/fiche_plan_energie.h"
#include "moteur/assistant/fiche_stocks_sacs.h"
#include "moteur/calculs/ressources_foyer.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/objets/aides.h"

namespace {

namespace fs = std::filesystem;
namespace assistant = tarvik::assistant;
using tarvik::base::Connexion;

fs::path chemin_base() {
    const char* v = std::getenv("TARVIK_BANC_FICHE");
    return v ? fs::path(v) : fs::path("/tmp/tarvik-banc-fiche.sqlite");
}

void remplir(Connexion& c) {
    c.executer(
        "BEGIN;"
        "INSERT INTO habitations (nom, role, commune, lat, lon, adresse, code_postal, chauffage_combustion,"
        " foyer_chauffage, ramonage_le, chaudiere, entretien_chaudiere_le) VALUES"
        " ('Maison', 'principal', 'Paris', 48.8566, 2.3522, '12 rue des Lilas', '75011', 1, 'ferme',"
        "  date('now', '-300 days'), 'gaz', date('now', '-200 days')),"
        " ('Chalet', 'secondaire', 'Chamonix', 45.92, 6.87, '', '74400', 1, 'ouvert', NULL, '', NULL),"
        " ('Abri', 'repli', 'Lyon', NULL, NULL, '', '', 0, '', NULL, '', NULL);"
        "INSERT INTO membres (prenom, categorie, annee_naissance, poids_kg, allergies, traitements) VALUES"
        " ('Marc', 'adulte', 1980, 72.5, 'pollen', 'Lévothyrox'), ('Léa', 'enfant', 2018, 25, '', ''),"
        " ('Zoé', 'adulte', 1985, 60, '', ''), ('Rex', 'animal', NULL, 30, '', '');"
        "INSERT INTO plan_contacts (nom, lien, telephone, hors_zone, ordre_appel) VALUES"
        " ('Tante Jeanne', 'tante', '06 12 34 56 78', 1, 1), ('Voisine', '', '', 0, NULL);"
        "INSERT INTO plan_rendez_vous (niveau, nom, adresse, element_carte_id, habitation_id) VALUES"
        " ('domicile', 'Portail', '', NULL, NULL), ('commune', 'Stade', 'Rue du Stade', NULL, 2);"
        "INSERT INTO plan_etablissements (nom, membre_id, telephone) VALUES ('École', 2, '04 50 00 00 00');"
        "INSERT INTO habitation_scenarios (habitation_id, scenario) VALUES (1, 'inondation'), (1, 'coupure'),"
        " (2, 'avalanche');");
    const char* genres[] = {"eau", "conserves", "lampe-torche", "piles", "aliments-secs", "extincteur",
                            "refrigerateur", "detecteur-fumee", "groupe-electrogene", "batterie-externe"};
    auto objet = c.preparer(
        "INSERT INTO objets (habitation_id, genre, nom, quantite, peremption, ajoute_le)"
        " VALUES (?1, ?2, ?3, 2, ?4, '2025-01-01')");
    for (int i = 0; i < 5000; ++i) {
        objet.reinitialiser();
        objet.lier(1, std::int64_t{i % 2 + 1}).lier(2, std::string_view(genres[i % 10]));
        objet.lier(3, "objet " + std::to_string(i));
        if (i % 7 == 0) objet.lier(4, "2026-" + std::string(i % 2 ? "02" : "11") + "-01");
        else objet.lier_nul(4);
        objet.pas();
    }
    const char* categories[] = {"eau", "nourriture", "medicaments", "hygiene", "energie", "outillage", "semences", "autre"};
    auto article = c.preparer(
        "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite,"
        " kcal_par_unite, ajoute_le) VALUES (?1, ?2, ?3, 'unité', 'cellier', date('now', ?4), 1.5, 400, '2025-06-01')");
    for (int i = 0; i < 1000; ++i) {
        article.reinitialiser();
        article.lier(1, std::string_view(categories[i % 8])).lier(2, "article " + std::to_string(i));
        article.lier(3, i % 11 == 0 ? 0.04 : 10.0).lier(4, std::to_string(i % 400 - 40) + " days").pas();
    }
    auto element = c.preparer(
        "INSERT INTO elements_carte (genre, nom, notes, geometrie, categorie, infos) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    const char* kinds[] = {"point", "zone", "trace"};
    for (int i = 0; i < 300; ++i) {
        element.reinitialiser();
        const double lon = 2.0 + (i % 50) * 0.01, lat = 48.5 + (i / 50) * 0.05;
        const std::string point = "[" + std::to_string(lon) + "," + std::to_string(lat) + "]";
        element.lier(1, std::string_view(kinds[i % 3])).lier(2, "élément " + std::to_string(i));
        element.lier(3, i % 4 ? "" : "Notes de terrain, accès par le chemin du bas.");
        element.lier(4, i % 3 == 0 ? R"({"type":"Point","coordinates":)" + point + "}"
                                   : R"({"type":"LineString","coordinates":[)" + point + ",[2.4,48.9]]}");
        element.lier(5, std::string_view(i % 2 ? "abri" : "danger"));
        element.lier(6, R"({"etat":"actif","acces":"pied","horaires":"8h - 20h","attributs":["chauffé"]})").pas();
    }
    auto sac = c.preparer(
        "INSERT INTO sac_articles (membre_id, nom, present, poids_g, peremption, energie_le) VALUES (?1, ?2, ?3, 250, ?4, ?5)");
    const char* noms_sac[] = {"Eau 1,5 L", "Barres énergétiques", "Lampe à piles", "Radio à piles", "Batterie externe",
                              "Trousse de secours"};
    for (int i = 0; i < 60; ++i) {
        sac.reinitialiser();
        sac.lier(1, std::int64_t{i % 4 + 1}).lier(2, std::string_view(noms_sac[i % 6])).lier(3, std::int64_t{i % 3 != 0});
        sac.lier(4, "2026-0" + std::to_string(i % 9 + 1) + "-15").lier(5, std::string_view("2025-10-10")).pas();
    }
    auto papier = c.preparer(
        "INSERT INTO papiers (membre_id, genre, intitule, date_document, expire_le, notes) VALUES (?1, ?2, ?3, '2024-01-01', ?4, ?5)");
    for (int i = 0; i < 200; ++i) {
        papier.reinitialiser();
        papier.lier(1, std::int64_t{i % 4 + 1}).lier(2, std::string_view(i % 3 ? "identite" : "ordonnance"));
        papier.lier(3, "papier " + std::to_string(i)).lier(4, "2027-01-" + std::to_string(10 + i % 18));
        papier.lier(5, i % 5 ? "" : "à renouveler en mairie").pas();
    }
    auto tache = c.preparer("INSERT INTO taches (habitation_id, scenario, texte, fait_le) VALUES (?1, ?2, ?3, ?4)");
    const char* scenarios[] = {"inondation", "coupure", "avalanche"};
    for (int i = 0; i < 400; ++i) {
        tache.reinitialiser();
        tache.lier(1, std::int64_t{i % 3 == 2 ? 2 : 1}).lier(2, std::string_view(scenarios[i % 3]));
        tache.lier(3, "tâche " + std::to_string(i));
        if (i % 4 == 0) tache.lier(4, std::string_view("2025-01-01"));
        else tache.lier_nul(4);
        tache.pas();
    }
    auto entree = c.preparer(
        "INSERT INTO carnet_de_bord (le, categorie, texte, lat, lon, auteur) VALUES (datetime('2024-01-01', ?1), ?2, ?3, ?4, ?5, ?6)");
    const char* rubriques[] = {"evenement", "decision", "sante", "ressources", "radio", "meteo"};
    for (int i = 0; i < 10000; ++i) {
        entree.reinitialiser();
        entree.lier(1, "+" + std::to_string(i * 7) + " minutes").lier(2, std::string_view(rubriques[i % 6]));
        entree.lier(3, "Note " + std::to_string(i) + " : eau potable distribuée au gymnase.");
        if (i % 5 == 0) entree.lier(4, 48.85).lier(5, 2.35);
        else entree.lier_nul(4).lier_nul(5);
        entree.lier(6, std::string_view(i % 2 ? "Marie" : "")).pas();
    }
    c.executer("COMMIT");
}

Connexion& foyer_rempli() {
    static Connexion c = [] {
        fs::remove(chemin_base());
        auto c = Connexion::ouvrir(chemin_base(), Connexion::Acces::lecture_ecriture_creation);
        tarvik::foyer::ouvrir_base_foyer(c);
        remplir(c);
        return c;
    }();
    return c;
}

// What the sheet assembly will call, in its order, for a question that
// touches every section.
std::string toutes_les_sections(Connexion& c) {
    assistant::ContexteFiche contexte;
    contexte.aujourd_hui = tarvik::objets::jours_depuis_epoque();
    contexte.annee_courante = tarvik::foyer::annee_courante(c);
    const auto membres = tarvik::foyer::charger_membres(c);
    const auto lieux = tarvik::foyer::charger_habitations(c);
    const auto* principal = assistant::lieu_principal(lieux);
    auto tete = assistant::lignes_membres(membres, contexte, true);
    tete.push_back(assistant::ligne_autonomie(contexte.territoire, false, membres, tarvik::calculs::besoins_du_foyer(c),
                                              contexte.aujourd_hui));
    assistant::DrapeauxQuestion tout;
    tout.stock = tout.sante = true;
    std::vector<assistant::SectionFiche> sections;
    const auto t = contexte.territoire;
    const auto j = contexte.aujourd_hui;
    assistant::ajouter_section(sections, assistant::section_lieux(c, t, false, lieux, principal));
    assistant::ajouter_section(sections, assistant::section_plan_familial(c, false));
    assistant::ajouter_section(sections, assistant::section_energie(c, j, false, lieux));
    assistant::ajouter_section(sections, assistant::section_check_lists(c, t, false, lieux));
    assistant::ajouter_section(sections, assistant::section_ordonnances(c, j, false, membres));
    assistant::ajouter_section(sections,
                               assistant::section_stocks(c, j, false, assistant::categories_choisies(tout), true));
    assistant::ajouter_section(sections, assistant::section_sacs(c, false, membres));
    assistant::ajouter_section(sections, assistant::section_papiers(c, j, false, membres));
    assistant::ajouter_section(sections, assistant::section_carnet(c, contexte));
    return assistant::rediger_fiche(tete, sections, 3600, false);
}

int noter(unsigned, void* contexte, void* instruction, void*) {
    auto& lignes = *static_cast<std::vector<std::string>*>(contexte);
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(instruction))) {
        const std::string texte(sql);
        sqlite3_free(sql);
        if (texte.starts_with("SELECT") || texte.starts_with("WITH")) lignes.push_back(texte);
    }
    return 0;
}

// The statements of one pass, for the shell to run on the same file.
void ecrire_instructions(Connexion& c, const std::function<void()>& passe, const std::string& suffixe) {
    std::vector<std::string> lignes;
    sqlite3_trace_v2(c.get(), SQLITE_TRACE_STMT, noter, &lignes);
    passe();
    sqlite3_trace_v2(c.get(), 0, nullptr, nullptr);
    std::ofstream sortie(chemin_base().string() + suffixe);
    for (const auto& l : lignes) sortie << l << ";\n";
}

void BM_sections_fiche(benchmark::State& state) {
    auto& c = foyer_rempli();
    ecrire_instructions(c, [&] { toutes_les_sections(c); }, ".sql");
    std::size_t octets = 0;
    for (auto _ : state) {
        const auto fiche = toutes_les_sections(c);
        octets = fiche.size();
        benchmark::DoNotOptimize(fiche);
    }
    state.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(BM_sections_fiche)->Unit(benchmark::kMillisecond);

// A question that sets all sixteen flags, so every section is built.
constexpr const char* question_complete =
    "Où sont mes médicaments, le stock d'eau et de nourriture, le savon, les piles, les outils, les graines, "
    "le sac, la maison, les contacts, la check-list, les papiers et le carnet ?";

// The whole assembly as the question command runs it: the time the
// household lock is held.
void BM_fiche_foyer_sous_verrou(benchmark::State& state) {
    auto& c = foyer_rempli();
    const auto d = assistant::drapeaux_question(question_complete);
    if (!(d.sante && d.stock && d.eau && d.nourriture && d.hygiene && d.energie && d.outils && d.semences && d.sac &&
          d.lieux && d.ou && d.retrouver && d.contacts && d.preparation && d.papiers && d.carnet)) {
        state.SkipWithError("the question leaves a flag unset");
        return;
    }
    ecrire_instructions(c, [&] { assistant::fiche_foyer(c, question_complete, 3600); }, ".assemblage.sql");
    std::mutex verrou_foyer;
    std::size_t octets = 0;
    for (auto _ : state) {
        std::lock_guard verrou(verrou_foyer);
        const auto fiche = assistant::fiche_foyer(c, question_complete, 3600);
        octets = fiche ? fiche->passage.texte.size() : 0;
        benchmark::DoNotOptimize(fiche);
    }
    state.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(BM_fiche_foyer_sous_verrou)->Unit(benchmark::kMillisecond);

}  // namespace
