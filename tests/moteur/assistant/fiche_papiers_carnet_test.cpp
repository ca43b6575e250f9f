/*
 * Checks the papers and logbook sections, from database rows to the finished text held to a byte
 * budget. The database tests open a new household base, write rows through the real writers or,
 * for rows those would refuse, by direct SQL, and read them back through the section and search
 * functions. The text tests cover folding words for search, appending lines within a budget,
 * sharing that budget between a head and its sections, and picking stock categories from question
 * flags. They run on tables of cases that hold each input beside its exact expected output.
 */
#include "moteur/assistant/fiche_papiers_carnet.h"

#include <gtest/gtest.h>

#include <functional>

#include "moteur/carnet/carnet.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/operation.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/papiers.h"
#include "moteur/foyer/reglages.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::assistant {
namespace {

using Lignes = std::vector<std::string>;

// Goes through the real writer and returns the number it gives, which papier needs to tie a paper
// to its owner.
std::int64_t membre(base::Connexion& c, const std::string& prenom) {
    foyer::Membre m;
    m.prenom = prenom;
    m.categorie = "adulte";
    return foyer::ecrire_membre(c, m);
}

void papier(base::Connexion& c, std::int64_t membre_id, std::string genre, std::string intitule,
            std::optional<std::string> date_document, std::optional<std::string> expire_le, std::string notes = "") {
    foyer::Papier p;
    p.membre_id = membre_id;
    p.genre = std::move(genre);
    p.intitule = std::move(intitule);
    p.date_document = std::move(date_document);
    p.expire_le = std::move(expire_le);
    p.notes = std::move(notes);
    foyer::enregistrer_papier(c, p);
}

// Returns the row's number because the search tests compare numbers, not texts. While an operation
// is running the entry is tied to it, which the event filter test relies on.
std::int64_t entree(base::Connexion& c, const std::string& le, const std::string& categorie, const std::string& texte,
                    const std::string& auteur = "") {
    carnet::EntreeCarnet e;
    e.le = le;
    e.categorie = categorie;
    e.texte = texte;
    e.auteur = auteur;
    return carnet::enregistrer_entree_carnet(c, e);
}

// A row the writer would refuse (a blank text, say), as another device's
// sync may still store it.
void ligne_brute(base::Connexion& c, const std::string& le, const std::string& texte, const std::string& auteur,
                 std::optional<std::string> scenario = {}, std::optional<std::string> debut = {}) {
    // Scenario and start are bound separately, so a row can hold one without the other. The time
    // is stored as given: 08:00 stays without seconds here, whereas rows from entree come back as
    // 08:00:00.
    auto r = c.preparer(
        "INSERT INTO carnet_de_bord (le, categorie, texte, auteur, evenement_scenario, evenement_debut) "
        "VALUES (?1, 'meteo', ?2, ?3, ?4, ?5)");
    r.lier(1, le).lier(2, texte).lier(3, auteur);
    if (scenario) r.lier(4, *scenario); else r.lier_nul(4);
    if (debut) r.lier(5, *debut); else r.lier_nul(5);
    r.pas();
}

// Keeps the order of the entries, so comparing the result also checks the sorting. An entry
// without a number becomes -1, which matches no expected row and fails the check.
std::vector<std::int64_t> ids(const std::vector<carnet::EntreeCarnet>& entrees) {
    std::vector<std::int64_t> sortie;
    for (const auto& e : entrees) sortie.push_back(e.id.value_or(-1));
    return sortie;
}

// Turns a failure into text that can be compared. <rien> means nothing was thrown, so callers
// first check that the reference message is not <rien>; otherwise two calls that both succeed
// would pass for equal errors.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<rien>";
}

// Zoé's paper is written first yet listed last, and Cadet's passport, written last, comes first,
// so the lines do not follow the order of writing. The document dates given here reach no line.
TEST(FichePapiers, OwnerValidityAndNotesInReaderOrder) {
    auto c = foyer::ouvrir_base_foyer();
    const auto cadet = membre(c, "Cadet");
    const auto zoe = membre(c, "Zoé");
    papier(c, zoe, "identite", "Permis de conduire", "2019-05-01", "2026-03-10");
    papier(c, cadet, "ordonnance", "Ordonnance Dr Martin", "2026-02-01", "2026-03-15",
           "  renouveler\n  en   mairie ");
    papier(c, cadet, "identite", "Carte d'identité", "2020-01-01", "2026-03-09");
    // No expiry date means no validity part, and notes made of white space leave no notes part, so
    // this line is title and owner alone.
    papier(c, cadet, "identite", "Passeport", "2024-06-01", std::nullopt, " \t ");
    const auto membres = foyer::charger_membres(c);
    // Day counts are differences from this date: 2026-03-09 gives -1 (dépassé de 1 jour),
    // 2026-03-10 gives 0 (aujourd'hui) and 2026-03-15 gives 5 (dans 5 jours).
    const std::int64_t aujourd_hui = *foyer::lire_date_iso("2026-03-10");

    const auto fr = section_papiers(c, aujourd_hui, false, membres);
    EXPECT_EQ(fr.titre, "Papiers enregistrés :");
    EXPECT_EQ(fr.lignes, (Lignes{
                             "- Passeport (Cadet).",
                             "- Carte d'identité (Cadet), valable jusqu'au 2026-03-09 (dépassé de 1 jour).",
                             "- Ordonnance Dr Martin (Cadet), valable jusqu'au 2026-03-15 (dans 5 jours) ; notes : "
                             "renouveler en mairie.",
                             "- Permis de conduire (Zoé), valable jusqu'au 2026-03-10 (aujourd'hui).",
                         }));
    const auto en = section_papiers(c, aujourd_hui, true, membres);
    EXPECT_EQ(en.titre, "Papers on file:");
    EXPECT_EQ(en.lignes, (Lignes{
                             "- Passeport (Cadet).",
                             "- Carte d'identité (Cadet), valid until 2026-03-09 (1 day ago).",
                             "- Ordonnance Dr Martin (Cadet), valid until 2026-03-15 (in 5 days); notes: "
                             "renouveler en mairie.",
                             "- Permis de conduire (Zoé), valid until 2026-03-10 (today).",
                         }));

    // Members the caller did not load own nothing; an unsaved one matches no paper.
    std::vector<foyer::Membre> sans_cadet;
    for (const auto& m : membres)
        if (m.prenom != "Cadet") sans_cadet.push_back(m);
    foyer::Membre nouveau;
    nouveau.prenom = "Fantôme";
    sans_cadet.push_back(nouveau);
    const auto orphelins = section_papiers(c, aujourd_hui, false, sans_cadet);
    // Papers whose owner is not in the list are still shown, with empty brackets for the name, so
    // the count stays at 4. A wrong count stops the test here, because the next checks index the
    // vector.
    ASSERT_EQ(orphelins.lignes.size(), 4u);
    EXPECT_EQ(orphelins.lignes[0], "- Passeport ().");
    EXPECT_EQ(orphelins.lignes[3], "- Permis de conduire (Zoé), valable jusqu'au 2026-03-10 (aujourd'hui).");
    EXPECT_TRUE(section_papiers(c, aujourd_hui, false, {}).lignes[3].starts_with("- Permis de conduire (),"));
}

TEST(FicheCarnet, TenNewestByTimeThenNumber) {
    auto c = foyer::ouvrir_base_foyer();
    // 24 distinct days written out of order, then a 25th entry on the newest
    // day's very minute: the larger number comes first.
    for (int i = 0; i < 24; ++i) {
        // 7 and 24 share no factor, so i * 7 modulo 24 takes each remainder once: i = 0, 1, 2, 3,
        // 4 give days 1, 8, 15, 22, 5. No day is repeated or missed.
        const int jour = 1 + (i * 7) % 24;
        // The zero pad keeps the date in ISO form, where text order is also time order.
        entree(c, "2026-01-" + std::string(jour < 10 ? "0" : "") + std::to_string(jour) + " 08:00", "meteo",
               "jour " + std::to_string(jour));
    }
    entree(c, "2026-01-24 08:00", "radio", "  relève\n de  l'antenne ", " Marc ");
    // Without a filter the reader returns all 25 rows, so the cut to ten belongs to
    // section_carnet.
    EXPECT_EQ(carnet::carnet_recent(c, {}).size(), 25u);

    const auto fr = section_carnet(c, ContexteFiche{});
    EXPECT_EQ(fr.titre, "Carnet de bord, entrées les plus récentes :");
    // Both entries of day 24, then days 23 down to 16: 2 + 8 = 10 lines. Equal times are settled
    // by the row number, which puts Marc's later entry first.
    EXPECT_EQ(fr.lignes, (Lignes{
                             "- 2026-01-24 08:00:00 UTC (radio, Marc) : relève de l'antenne",
                             "- 2026-01-24 08:00:00 UTC (meteo) : jour 24",
                             "- 2026-01-23 08:00:00 UTC (meteo) : jour 23",
                             "- 2026-01-22 08:00:00 UTC (meteo) : jour 22",
                             "- 2026-01-21 08:00:00 UTC (meteo) : jour 21",
                             "- 2026-01-20 08:00:00 UTC (meteo) : jour 20",
                             "- 2026-01-19 08:00:00 UTC (meteo) : jour 19",
                             "- 2026-01-18 08:00:00 UTC (meteo) : jour 18",
                             "- 2026-01-17 08:00:00 UTC (meteo) : jour 17",
                             "- 2026-01-16 08:00:00 UTC (meteo) : jour 16",
                         }));
    ContexteFiche anglais;
    anglais.anglais = true;
    const auto en = section_carnet(c, anglais);
    EXPECT_EQ(en.titre, "Logbook, latest entries:");
    ASSERT_EQ(en.lignes.size(), 10u);
    EXPECT_EQ(en.lignes[0], "- 2026-01-24 08:00:00 UTC (radio, Marc): relève de l'antenne");
}

TEST(FicheCarnet, BlankTextAndAuthorStillEndWithTheSeparator) {
    struct Cas {
        std::string texte, auteur;
        bool anglais;
        std::string ligne;
    };
    const Cas cas[] = {
        {"", "", false, "- 2026-01-05 08:00 UTC (meteo) : "},
        {"", "", true, "- 2026-01-05 08:00 UTC (meteo): "},
        {" \n ", " \u00a0 ", false, "- 2026-01-05 08:00 UTC (meteo) : "},
        {"vent", "  Léa Dubois \n", true, "- 2026-01-05 08:00 UTC (meteo, Léa Dubois): vent"},
    };
    for (const auto& k : cas) {
        // A new base for each case leaves one row, so the whole list must equal one line. A blank
        // author, no-break space included, leaves just the category in the brackets, while the
        // separator keeps its final space even with no text after it.
        auto c = foyer::ouvrir_base_foyer();
        ligne_brute(c, "2026-01-05 08:00", k.texte, k.auteur);
        ContexteFiche contexte;
        contexte.anglais = k.anglais;
        EXPECT_EQ(section_carnet(c, contexte).lignes, Lignes{k.ligne}) << '"' << k.texte << "\" / \"" << k.auteur << '"';
    }
}

TEST(CarnetRecent, FoldedSearchWordsMustAllOccurInTextOrAuthor) {
    auto c = foyer::ouvrir_base_foyer();
    const auto a = entree(c, "2026-01-01 10:00", "ressources", "Changé l'eclairage du salon", "Jean Pile");
    const auto b = entree(c, "2026-01-02 10:00", "ressources", "ÉCLAIRAGE de secours vérifié", "Pilette");
    const auto d = entree(c, "2026-01-03 10:00", "decision", "Piles rangées, éclairage ok");
    const auto e = entree(c, "2026-01-04 10:00", "ressources", "Cœur de la lampe", "Ìlona Øster");
    struct Cas {
        std::string recherche;
        std::optional<std::string> categorie;
        std::vector<std::int64_t> gardes;
    };
    // Results come newest first, hence d, b, a. A search made of white space holds no word that
    // could be missing, so it keeps all rows, like an empty one. œ folds to two letters, so COEUR
    // finds Cœur.
    const Cas cas[] = {
        {"Éclairage  PILE", std::nullopt, {d, b, a}},  // in Pilette's name, in Piles, in Pile
        {"Éclairage  PILE", std::string("ressources"), {b, a}},
        {"Éclairage PILE", std::string("Ressources"), {}},  // the category is compared byte for byte
        {"éclairage secours", std::nullopt, {b}},
        {"eclairage radio", std::nullopt, {}},  // a word in neither text nor author
        {"", std::nullopt, {e, d, b, a}},
        {" \t\u00a0 ", std::nullopt, {e, d, b, a}},
        {"COEUR", std::nullopt, {e}},
        {"ilona", std::nullopt, {}},   // ì is not folded
        {"ìlona øster", std::nullopt, {e}},
        {"lampe ìlona", std::nullopt, {e}},  // text and author are one text
        {"lampeìlona", std::nullopt, {}},    // with a space between them
    };
    for (const auto& k : cas) {
        // Words and category must both hold when both are set: d contains the two words of the
        // second case but is a decision entry, so it drops out. An unset category filters nothing.
        carnet::FiltreCarnet f;
        f.recherche = k.recherche;
        f.categorie = k.categorie;
        EXPECT_EQ(ids(carnet::carnet_recent(c, f)), k.gardes) << '"' << k.recherche << '"';
    }
}

TEST(CarnetRecent, EventFilterKeepsOnlyThatStartAndTitlesTheEvent) {
    auto c = foyer::ouvrir_base_foyer();
    const auto libre = entree(c, "2026-01-01 09:00", "meteo", "avant");
    foyer::demarrer_operation(c, "inondation", std::nullopt);
    // demarrer_operation is given no start here, so the test sets a known one. This has to come
    // before the entries are written, since they are later looked up by that start.
    c.executer("UPDATE operation SET debut = '2026-01-02 10:00:00'");
    const auto crue1 = entree(c, "2026-01-02 11:00", "evenement", "crue");
    // Filed under sante yet still tied to the flood: the tie comes from the running operation, not
    // from the category.
    const auto crue2 = entree(c, "2026-01-02 12:00", "sante", "crue encore");
    foyer::terminer_operation(c);
    foyer::demarrer_operation(c, "inondation", std::nullopt);
    // Same scenario, one second later, so the start alone tells the two floods apart. Entries of
    // the first flood must keep 10:00:00 even though this UPDATE has no WHERE clause.
    c.executer("UPDATE operation SET debut = '2026-01-02 10:00:01'");
    const auto crue3 = entree(c, "2026-01-03 12:00", "evenement", "seconde crue");
    foyer::terminer_operation(c);
    // Half tied rows and unknown scenario keys, as older devices left them.
    ligne_brute(c, "2026-01-04 08:00", "moitié", "", std::string("inondation"), std::nullopt);
    ligne_brute(c, "2026-01-05 08:00", "inconnu", "", std::string("cle-disparue"), std::string("2026-01-05 07:00:00"));

    struct Cas {
        std::string debut;
        std::vector<std::int64_t> gardes;
    };
    // Starts are compared as full text: 2026-01-02 10:00 finds nothing although both flood starts
    // begin with it. crue3 + 2 is the second raw row, since ligne_brute returns no number and its
    // two inserts directly follow crue3; a row written in between would break this case.
    const Cas cas[] = {
        {"2026-01-02 10:00:00", {crue2, crue1}},
        {"2026-01-02 10:00:01", {crue3}},
        {"2026-01-02 10:00", {}},
        {"2026-01-05 07:00:00", {crue3 + 2}},
    };
    for (const auto& k : cas) {
        carnet::FiltreCarnet f;
        f.evenement = k.debut;
        EXPECT_EQ(ids(carnet::carnet_recent(c, f)), k.gardes) << k.debut;
    }

    // Newest first: index 0 is the unknown scenario, 1 the half tied row, 2 to 4 the flood entries
    // and 5 the one written before the first operation.
    const auto tout = carnet::carnet_recent(c, {});
    ASSERT_EQ(tout.size(), 6u);
    EXPECT_FALSE(tout[1].evenement) << "a row with only its scenario set has no event";
    EXPECT_FALSE(tout[5].evenement);
    EXPECT_EQ(tout[5].id, libre);
    ASSERT_TRUE(tout[0].evenement);
    EXPECT_EQ(tout[0].evenement->scenario, "cle-disparue");
    // A scenario key without a known title gets a general one, while the key itself is handed back
    // unchanged.
    EXPECT_EQ(tout[0].evenement->titre, "Évènement");
    // The logbook row is not touched, yet its title changes language: the title is made at reading
    // time from the territory setting.
    foyer::ecrire_reglage(c, "territoire", "us");
    EXPECT_EQ(carnet::carnet_recent(c, {})[0].evenement->titre, "Event");
}

TEST(FichePapiersCarnet, DatabaseErrorsComeOutUnchanged) {
    auto c = foyer::ouvrir_base_foyer();
    c.executer("DROP TABLE papiers_images");
    c.executer("DROP TABLE papiers");
    // The reference message comes from calling the reader directly. The section must give the same
    // text, so it may neither reword the exception nor swallow it and return an empty section.
    const auto attendu = message([&] { foyer::lire_papiers(c, std::nullopt); });
    EXPECT_NE(attendu, "<rien>");
    EXPECT_EQ(message([&] { section_papiers(c, 0, false, {}); }), attendu);

    c.executer("DROP TABLE carnet_de_bord");
    // The variable has the same name as the namespace, but C++ looks up a name before :: among
    // namespaces and types alone, so the call inside the lambda still resolves.
    const auto carnet = message([&] { carnet::carnet_recent(c, {}); });
    EXPECT_NE(carnet, "<rien>");
    EXPECT_EQ(message([&] { section_carnet(c, ContexteFiche{}); }), carnet);

    // The territory setting is read first.
    auto d = foyer::ouvrir_base_foyer();
    // d still has its logbook table, so the failure comes from the missing settings. c could not
    // serve here, having lost its logbook above.
    d.executer("DROP TABLE reglages");
    const auto reglages = message([&] { foyer::territoire_du_foyer(d); });
    EXPECT_NE(reglages, "<rien>");
    EXPECT_EQ(message([&] { section_carnet(d, ContexteFiche{}); }), reglages);
}

// python3's str.lower(), then the folding table.
TEST(ReplierRecherche, MatchesPythonLowerThenTheTable) {
    // Python is the reference for lower case, including what a plain letter table would miss: a
    // capital sigma becomes ς at the end of a word and σ elsewhere, while a σ already in lower
    // case stays. Decomposed accents stay too, because the folding table maps single characters.
    const std::vector<std::string> textes = {
        "ÀÁÂÃÄ àáâãä Ææ Çç ÈÉÊË èéêë ÍÎÏ íîï Ññ ÓÔÕÖ óôõö ÙÚÛÜ ùúûü Ÿÿ Œœ",
        "ÌÒÝÅØ ìòýåø stay",
        "Éclairage  PILE",
        "ΟΔΥΣΣΕΥΣ σοφοσ ΣΟΦΟΣ.",
        "Straße GROẞ",
        "ǄǅǆǇ",
        "e\u0301te\u0301 NFD",
        "ÅNGSTRÖM Ω Ω",
        "Ａ Ｂ ｃ",
        "\u00a0 tab\tet espace",
        "Ĳssel ŒUVRE Ÿvette",
        "",
    };
    // Folding runs after lowering, so the table needs lower-case letters alone. ì, ò, ý, å and ø
    // are not in it and pass through, which is why ilona does not find Ìlona in the search test.
    // Writing bytes to stdout.buffer avoids line end translation and the console's encoding.
    const char* script =
        "import sys\n"
        "t = {}\n"
        "for a, b in [('àáâãä','a'),('æ','ae'),('ç','c'),('èéêë','e'),('íîï','i'),('ñ','n'),('óôõö','o'),"
        "('ùúûü','u'),('ÿ','y'),('œ','oe')]:\n"
        "    for c in a: t[c] = b\n"
        "for x in sys.argv[1:]:\n"
        "    sys.stdout.buffer.write((''.join(t.get(c, c) for c in x.lower()) + '\\n').encode())\n";
    // -X utf8 makes Python read its arguments as UTF-8 whatever the locale. Each text is quoted as
    // one argument, so spaces and the empty text survive and each input gives its own output line.
    std::string commande = tarvik::test::programme_python() + " -X utf8 -c " + tarvik::test::guillemets(script);
    for (const auto& t : textes) commande += " " + tarvik::test::guillemets(t);
    const auto sortie = tarvik::test::lancer(commande);
    ASSERT_EQ(sortie.code, 0);
    std::string attendu;
    for (const auto& t : textes) attendu += replier_recherche(t) + "\n";
    EXPECT_EQ(attendu, sortie.texte);
    // Folding neither trims nor splits: both spaces remain, and cutting into words is left to the
    // search.
    EXPECT_EQ(replier_recherche("Éclairage  PILE"), "eclairage  pile");
    EXPECT_EQ(replier_recherche("ΣΟΦΟΣ"), "σοφος") << "final sigma";
}

TEST(AjouterLignesBornees, StrictBudgetNoteAndReturnedBytes) {
    struct Cas {
        Lignes lignes;
        std::size_t budget;
        bool anglais;
        std::string ajoute;
    };
    // A line goes in when the bytes already added plus its own are strictly below the budget. For
    // ab and cd the second needs 3 + 2 = 5, so a budget of 6 takes it and 5 does not. The first
    // line that does not fit ends the run, and the note counts it with all that follow.
    const Cas cas[] = {
        {{"abc"}, 4, false, "abc\n"},
        {{"abc"}, 3, false, "(… 1 ligne de plus, à voir dans Tarvik.)\n"},  // equal is out
        {{"abc"}, 3, true, "(… 1 more line not shown; see Tarvik.)\n"},
        {{"ab", "cd"}, 6, false, "ab\ncd\n"},  // line feeds count for later lines only
        {{"ab", "cd"}, 5, false, "ab\n(… 1 ligne de plus, à voir dans Tarvik.)\n"},
        {{"0123456789", "a", "b"}, 10, false, "(… 3 lignes de plus, à voir dans Tarvik.)\n"},
        {{"0123456789", "a", "b"}, 10, true, "(… 3 more lines not shown; see Tarvik.)\n"},
        {{"a", "0123456789", "b"}, 8, true, "a\n(… 2 more lines not shown; see Tarvik.)\n"},  // b fits, still out
        // Bytes, not characters: 14 characters, 18 bytes.
        {{"Été à la forêt"}, 19, false, "Été à la forêt\n"},
        {{"Été à la forêt"}, 18, false, "(… 1 ligne de plus, à voir dans Tarvik.)\n"},
        {{"Été à la forêt"}, 15, false, "(… 1 ligne de plus, à voir dans Tarvik.)\n"},
        {{}, 0, false, ""},
        {{""}, 0, false, "(… 1 ligne de plus, à voir dans Tarvik.)\n"},
        {{""}, 1, false, "\n"},
    };
    for (const auto& k : cas) {
        // Text already present must be kept but does not count against the budget: this prefix
        // takes 11 bytes, more than several of the budgets above.
        std::string texte = "déjà là\n";
        const auto n = ajouter_lignes_bornees(k.anglais, texte, k.lignes, k.budget);
        EXPECT_EQ(texte, "déjà là\n" + k.ajoute) << k.budget;
        // The returned size includes the note, which is added even when it does not fit, so the
        // result can exceed the budget. Code that shares out a budget must allow for that.
        EXPECT_EQ(n, k.ajoute.size()) << k.budget;
    }
}

// Half the budget is a whole number of bytes and the comparison stays strict: 37 / 2 = 18 refuses
// the 18-byte accented line, while 38 / 2 = 19 takes it and leaves 19 for the section.
TEST(RedigerFiche, HeadHalfThenEvenSharesPassingOn) {
    const std::string note1 = "(… 1 ligne de plus, à voir dans Tarvik.)";
    // 40 bytes, since … takes three, or 41 with the line feed. In the three-section cases the
    // second section spends 33 + 41 = 74. From 90 - 3 = 87 that leaves 13, enough for the 8 bytes
    // of s3 ligne; from 80 - 3 = 77 it leaves 3, so a second note appears instead.
    const std::string note1_en = "(… 1 more line not shown; see Tarvik.)";
    struct Cas {
        std::string nom;
        Lignes tete;
        // A title counts as one more line, both in the budget and in the note, and is not printed
        // when its section has no lines. An empty title costs nothing.
        std::vector<SectionFiche> sections;
        std::size_t budget;
        bool anglais;
        std::string fiche;
    };
    const std::string dix = "0123456789";
    // Once the head is done, what is left is divided evenly among the sections still to come. With
    // 90 and no head, the first may use 90 / 3 = 30 but spends 3; the second may use 87 / 2 = 43.
    // There, three lines of ten take 33 with their line feeds, and the fourth would need 33 + 10 =
    // 43, which is not below 43.
    const Cas cas[] = {
        {"no section with lines: the head gets it all", {"aaaa", "bbbb"}, {{"Titre", {}}}, 10, false, "aaaa\nbbbb"},
        {"a section with lines: the head gets half",
         {"aaaa", "bbbb"},
         {{"Titre", {}}, {"", {"x"}}},
         10,
         false,
         "aaaa\n" + note1 + "\n(… 1 ligne de plus, à voir dans Tarvik.)"},
        {"exactly fitting", {"aaaa"}, {{"T", {"xyz"}}}, 11, false, "aaaa\nT\nxyz"},
        {"one byte short: the section's last line is out",
         {"aaaa"},
         {{"T", {"xyz"}}},
         10,
         false,
         "aaaa\nT\n" + note1},
        {"a title as long as its share: the note counts it",
         {"aaaa"},
         {{"Titre bien long", {"x", "y"}}},
         20,
         true,
         "aaaa\n(… 3 more lines not shown; see Tarvik.)"},
        {"three sections: what the first leaves passes on",
         {},
         {{"", {"s1"}}, {"", {dix, dix, dix, dix}}, {"", {"s3 ligne"}}},
         90,
         true,
         "s1\n" + dix + "\n" + dix + "\n" + dix + "\n" + note1_en + "\ns3 ligne"},
        {"the note past the budget leaves nothing to the last section",
         {},
         {{"", {"s1"}}, {"", {dix, dix, dix, dix}}, {"", {"s3 ligne"}}},
         80,
         true,
         "s1\n" + dix + "\n" + dix + "\n" + dix + "\n" + note1_en + "\n" + note1_en},
        {"an accented head line costs its bytes",
         {"Été à la forêt"},
         {{"", {"x"}}},
         37,
         false,
         note1 + "\n" + note1},
        {"an accented head line that fits", {"Été à la forêt"}, {{"", {"x"}}}, 38, false, "Été à la forêt\nx"},
        {"nothing at all", {}, {}, 100, false, ""},
        {"trailing white space of the last line goes", {"a  "}, {}, 100, false, "a"},
    };
    // White space at the very end is trimmed, the last line feed included, so no expected text
    // ends with one.
    for (const auto& k : cas) EXPECT_EQ(rediger_fiche(k.tete, k.sections, k.budget, k.anglais), k.fiche) << k.nom;
}

TEST(AjouterChampLigne, LabelOfTheWordingAndShortenedValue) {
    struct Cas {
        bool anglais;
        std::string valeur;
        std::string ligne;
    };
    // The separators follow the language as the label does. A value that is blank once trimmed
    // adds nothing at all, not even its label, and 300 letters are cut to 240 with … added.
    const Cas cas[] = {
        {false, "pollen", "- Léa ; allergies : pollen"},
        {true, "pollen", "- Léa; allergies (en): pollen"},
        {false, "  pollen\n et   acariens ", "- Léa ; allergies : pollen et acariens"},
        {false, " \t\n\u00a0", "- Léa"},
        {true, "", "- Léa"},
        {false, std::string(300, 'x'), "- Léa ; allergies : " + std::string(240, 'x') + "…"},
    };
    for (const auto& k : cas) {
        std::string ligne = "- Léa";
        ContexteFiche contexte;
        contexte.anglais = k.anglais;
        ajouter_champ_ligne(ligne, contexte, "allergies", "allergies (en)", k.valeur);
        EXPECT_EQ(ligne, k.ligne) << '"' << k.valeur << '"';
    }
}

TEST(CategoriesStock, LabelsAndSelectionFromTheFlags) {
    struct Libelle {
        std::string_view cle, francais, anglais;
    };
    const Libelle libelles[] = {
        {"eau", "Eau", "Water"},           {"nourriture", "Nourriture", "Food"},
        {"medicaments", "Médicaments", "Medicines"}, {"hygiene", "Hygiène", "Hygiene"},
        {"energie", "Énergie", "Energy"},  {"outillage", "Outillage", "Tools"},
        {"semences", "Semences", "Seeds"}, {"autre", "Autre", "Other"},
        {"armes", "armes", "armes"},       {"munitions", "munitions", "munitions"},
        {"Eau", "Eau", "Eau"},             {"", "", ""},
    };
    // Keys are matched exactly: Eau with a capital is not a known key and comes back unchanged, as
    // do armes, munitions and the empty key.
    for (const auto& l : libelles) {
        EXPECT_EQ(libelle_categorie_stock(false, l.cle), l.francais) << l.cle;
        EXPECT_EQ(libelle_categorie_stock(true, l.cle), l.anglais) << l.cle;
    }

    using D = DrapeauxQuestion;
    struct Cas {
        std::string nom;
        std::function<void(D&)> lever;
        Lignes choisies;
    };
    // stock selects all eight labelled keys, while each narrower flag selects one. autre has no
    // flag of its own, so it needs stock. Health and tools are the flags whose names differ from
    // their keys: sante gives medicaments and outils gives outillage.
    const Cas cas[] = {
        {"none", [](D&) {}, {}},
        {"stock", [](D& d) { d.stock = true; },
         {"eau", "nourriture", "medicaments", "hygiene", "energie", "outillage", "semences", "autre"}},
        {"sante", [](D& d) { d.sante = true; }, {"medicaments"}},
        {"eau", [](D& d) { d.eau = true; }, {"eau"}},
        {"nourriture", [](D& d) { d.nourriture = true; }, {"nourriture"}},
        {"hygiene", [](D& d) { d.hygiene = true; }, {"hygiene"}},
        {"energie", [](D& d) { d.energie = true; }, {"energie"}},
        {"outils", [](D& d) { d.outils = true; }, {"outillage"}},
        {"semences", [](D& d) { d.semences = true; }, {"semences"}},
        {"semences and sante keep the keys' order",
         [](D& d) { d.semences = d.sante = true; },
         {"medicaments", "semences"}},
        {"flags of other sections select nothing",
         [](D& d) { d.sac = d.lieux = d.ou = d.retrouver = d.contacts = d.preparation = d.papiers = d.carnet = true; },
         {}},
    };
    for (const auto& k : cas) {
        D d;
        k.lever(d);
        EXPECT_EQ(filtre_categories(categories_stock, d), k.choisies) << k.nom;
    }
    // The caller's order, and keys the table does not know only with `stock`.
    const std::string_view autres[] = {"semences", "armes", "inconnue", "medicaments", "munitions"};
    D tout;
    tout.stock = true;
    // armes and munitions stay out even with stock raised, whereas inconnue gets through, so
    // lacking a label is not what excludes a key.
    EXPECT_EQ(filtre_categories(autres, tout), (Lignes{"semences", "inconnue", "medicaments"}));
    // Without stock a key needs its own flag, so inconnue drops out while the two flagged keys
    // remain, still in the order of autres.
    D presque_tout = tout;
    presque_tout.stock = false;
    presque_tout.sante = presque_tout.semences = true;
    EXPECT_EQ(filtre_categories(autres, presque_tout), (Lignes{"semences", "medicaments"}));
}

}  // namespace
}  // namespace tarvik::assistant
