// The household sheet's assembly and its designation section: question
// words and flags, head lines, which sections a question brings and in what
// order, room contents, and a database error that leaves the question
// without its sheet.
#include <gtest/gtest.h>

#include <sstream>

#include "moteur/assistant/fiche_foyer.h"
#include "moteur/assistant/fiche_lieux_carte.h"
#include "moteur/assistant/fiche_objets_designes.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/operation.h"
#include "moteur/foyer/papiers.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/taches.h"
#include "moteur/objets/articles_stock.h"
#include "tests/moteur/objets/aide_objets.h"

namespace tarvik::assistant {
namespace {

using Lignes = std::vector<std::string>;

// 2026-03-02 12:00 UTC.
const test::HorlogeFixe midi{1772452800000};

// The cases also fix the folding of case and accents, and the lengths: "cc" is too short to be
// kept, "bus" keeps its s at three letters, and "DVDs" loses it at four. Only the last letter
// goes, so "torches" gives "torche" and not "torch".
TEST(MotsDuTexte, StopWordsThenPlurals) {
    const struct {
        const char* texte;
        Lignes mots;
    } cas[] = {
        {"où sont les piles ?", {"pile"}},
        {"Où ai-je rangé le couteau ?", {"couteau"}},
        {"COUTEAUX, bus, gaz et DVDs", {"couteau", "bus", "gaz", "dvd"}},
        // Stop words are tested before the plural goes: "ranges" and "rangees" are dropped whole.
        {"rangées ranges rangés chercher trouvé déjà", {}},
        {"Where are the torches kept?", {"torche"}},
        {"a b cc ééé", {"eee"}},
    };
    for (const auto& c : cas) EXPECT_EQ(mots_du_texte(c.texte), c.mots) << c.texte;
}

// Equal words match at any length. Otherwise one must be the start of the other, in either
// direction, and the shorter must have at least four bytes: "lamp" matches "lampadaire", "lampe"
// does not because the two part at the fifth letter, and "lam" is too short for "lampe".
TEST(MotsDuTexte, PrefixesMatchBeyondThreeBytes) {
    const struct {
        const char* question;
        const char* mot;
        bool attendu;
    } cas[] = {
        {"riz", "riz", true},    {"riz", "rizotto", false}, {"lamp", "lampe", true}, {"lamp", "lampadaire", true},
        {"lampe", "lamp", true}, {"lampe", "lam", false},   {"lam", "lampe", false}, {"lampe", "lampadaire", false},
    };
    for (const auto& c : cas) EXPECT_EQ(mot_correspond(c.question, c.mot), c.attendu) << c.question << " / " << c.mot;
    EXPECT_EQ(score_mots({"pile", "cuisine", "rouge"}, {"pile"}, {"cuisine", "pile"}), 3);
}

// Eleven boxes, each inside the one before, make a nest deeper than the limit of eight whether it
// is walked outwards from the innermost box or inwards from an outer one.
TEST(Contenants, ChainsAndContentsStopAtEight) {
    std::vector<objets::Objet> objets(11);
    for (std::int64_t i = 0; i < 11; ++i) {
        objets[i].id = i + 1;
        objets[i].genre = "caisse-etanche";
        objets[i].nom = "C" + std::to_string(i + 1);
        if (i > 0) objets[i].contenant_id = i;  // C2 in C1 ... C11 in C10
    }
    objets[1].contenant_id = 99;  // a container no object is: the chain of C3 stops at C2
    ObjetsParId par_id;
    ContenusParId contenus;
    // Both maps hold pointers into the vector, so it must not grow or be moved after this loop. A
    // later change to an element is seen through them, as with the quantity set further down.
    for (const auto& o : objets) {
        par_id[*o.id] = &o;
        if (o.contenant_id) contenus[*o.contenant_id].push_back(&o);
    }
    EXPECT_EQ(chaine_contenants(par_id, objets[2]).size(), 1u);
    // Going outwards from C11, the nearest container comes first: C10, C9 and so on to C3 make
    // eight, and C2 would be the ninth.
    const auto chaine = chaine_contenants(par_id, objets[10]);
    ASSERT_EQ(chaine.size(), 8u);
    EXPECT_EQ(chaine.front()->nom, "C10");
    EXPECT_EQ(chaine.back()->nom, "C3");
    // Going inwards from C2, the eight levels are C3 to C10. C11 is left out, with no mark to say
    // that something was cut.
    EXPECT_EQ(description_contenu(foyer::Territoire::france, false, objets[1], contenus, 8),
              "C2 [dedans : C3 [dedans : C4 [dedans : C5 [dedans : C6 [dedans : C7 [dedans : C8 [dedans : C9 [dedans : "
              "C10]]]]]]]]");
    objets[9].quantite = 2.5;
    // With a depth of 1, C9 shows C10 but not the C11 inside it. The quantity appears because it
    // was set through the vector the map points into.
    EXPECT_EQ(description_contenu(foyer::Territoire::etats_unis, true, objets[8], contenus, 1), "C9 [inside: C10 (2.5)]");
}

class SectionDesignee : public objets::test::FoyerAvecLieux {
protected:
    // Gives only the lines of the section. `retrouver` is passed by hand, so a case can ask for a
    // finding question whatever its words would have set.
    Lignes lignes(std::string_view question, bool retrouver, bool anglais = false) {
        const auto lieux = foyer::charger_habitations(c_);
        // Day 20,000 counted from 1970-01-01 is 2024-10-04, which is why an expiry on 2024-10-09
        // reads "in 5 days" below.
        const ContexteFiche contexte{20'000, 2024, anglais ? foyer::Territoire::royaume_uni : foyer::Territoire::france, anglais};
        return section_objets_designes(c_, contexte, {}, objets::charger_articles_stock(c_), lieux, lieu_principal(lieux),
                                       question, retrouver)
            .section.lignes;
    }
};

// The empty household comes first because the "nothing stored" line can only be seen before any
// object is created. The later calls all read the same set of objects.
TEST_F(SectionDesignee, RoomContentsForARoomWordOrAFindingQuestion) {
    EXPECT_EQ(lignes("où ranger", true), Lignes{"- Aucun objet rangé dans les pièces."});
    EXPECT_EQ(lignes("où ranger", true, true), Lignes{"- No items stored in the rooms yet."});
    const auto caisse = nouveau("caisse-rangement", [](objets::Objet& o) { o.nom = "Caisse"; });
    nouveau("bougies", [&](objets::Objet& o) { o.contenant_id = caisse; o.quantite = 3; });
    nouveau("eau", [&](objets::Objet& o) { o.piece_uid = cave_; o.nom = "Bidons"; o.quantite = 4; o.peremption = "2024-10-09"; });
    const auto coffre = nouveau("coffre-armes", [&](objets::Objet& o) { o.piece_uid = cave_; });
    nouveau("lampe-torche", [&](objets::Objet& o) { o.contenant_id = coffre; });
    nouveau("arme-longue", [&](objets::Objet& o) { o.piece_uid = cave_; });
    // "toit" is not one of the household's created rooms, yet the object is listed under a line of
    // its own, after the rooms.
    nouveau("gourde", [&](objets::Objet& o) { o.piece_uid = "toit"; });

    // Without a room word or a finding question the section stays empty, even though objects are
    // now stored.
    EXPECT_EQ(lignes("bonjour", false), Lignes{});
    // The cellar's words score, so it comes first; the weapon safe and what it holds never show.
    EXPECT_EQ(lignes("la cave", false), (Lignes{"Contenu des pièces :", "- Cave (sous-sol) : Bidons (4).",
                                                "- Cuisine (rez-de-chaussée) : Caisse [dedans : Bougies (3)].",
                                                "- Sur le toit : Gourde."}));
    // "water" names no room, so the kitchen is back ahead of the cellar. Objects without a name of
    // their own take their kind's English name, while typed names such as Bidons stay as they are.
    // The expiry shows only among the designated objects, not in the rooms' contents.
    EXPECT_EQ(lignes("water", true, true),
              (Lignes{"What the question seems to refer to:", "- Bidons (4): Cellar (basement); expires 2024-10-09 (in 5 days).",
                      "- Water bottle: On the roof.", "Contents of the rooms:",
                      "- Cuisine (ground floor): Caisse [inside: Candles (3)].", "- Cellar (basement): Bidons (4).",
                      "- On the roof: Water bottle."}));
}

TEST(DrapeauxQuestion, KeywordsChooseTheFlags) {
    // Joins the names of the raised flags in the order of this table, so the expected strings
    // follow the table and not the question. A flag added to the structure but not here would go
    // unchecked.
    const auto noms = [](const DrapeauxQuestion& d) {
        const std::pair<bool, const char*> tous[] = {
            {d.sante, "sante"},     {d.stock, "stock"},     {d.eau, "eau"},         {d.nourriture, "nourriture"},
            {d.hygiene, "hygiene"}, {d.energie, "energie"}, {d.outils, "outils"},   {d.semences, "semences"},
            {d.sac, "sac"},         {d.lieux, "lieux"},     {d.ou, "ou"},           {d.retrouver, "retrouver"},
            {d.contacts, "contacts"}, {d.preparation, "preparation"}, {d.papiers, "papiers"}, {d.carnet, "carnet"}};
        std::string texte;
        for (const auto& [vrai, nom] : tous)
            if (vrai) texte += std::string(texte.empty() ? "" : " ") + nom;
        return texte;
    };
    // Several cases come in pairs that show whole words are needed: "kid" raises the health flag
    // and "kidney" does not, "ill" does and "illness" does not. "perdu" makes a finding question
    // without any "où".
    const struct {
        const char* question;
        const char* drapeaux;
    } cas[] = {
        {"Où sont les piles ?", "energie ou retrouver"},
        {"OÙ EST LA LAMPE ?", "energie ou retrouver"},
        {"Ou est la lampe ?", "energie"},  // no accent: no "où"
        {"Where is the water?", "eau ou retrouver"},
        {"My kid has a fever", "sante"},
        {"kidney stones", ""},
        {"Are my kids ill?", "sante"},
        {"an illness", ""},
        {"first aid kit", "sante sac"},
        {"Qui s'occupe des voisins ?", "contacts"},
        {"combien de temps tiendra le riz ?", "stock nourriture"},
        {"Comment faire un départ rapide ?", "sac"},
        {"les papiers d'identité et l'ordonnance", "sante papiers"},
        {"j'ai perdu la clé", "retrouver"},
    };
    for (const auto& c : cas) EXPECT_EQ(noms(drapeaux_question(c.question)), c.drapeaux) << c.question;
}

TEST(LigneTerritoire, DepartementsStatesAndNations) {
    using foyer::Territoire;
    // The type is written with its namespace because the using declaration above makes the bare
    // name mean the country enumeration. Département codes are matched as typed, so "2a" is shown
    // without a name, while state and nation codes are trimmed and put in capitals. An unknown
    // state or nation is dropped, and so is a county made of spaces.
    const struct {
        assistant::Territoire territoire;
        const char* ligne;
    } cas[] = {
        {{Territoire::france, "2A", {}}, "Territoire : France, département 2A (Corse-du-Sud)."},
        {{Territoire::france, "75", {}}, "Territoire : France, département 75 (Paris)."},
        {{Territoire::france, "2a", {}}, "Territoire : France, département 2a."},
        {{Territoire::france, "20", {}}, "Territoire : France, département 20."},
        {{Territoire::france, {}, {}}, "Territoire : France, département non renseigné."},
        {{Territoire::etats_unis, " ca ", "  "}, "Territory: United States, California (CA)."},
        {{Territoire::etats_unis, "zz", ""}, "Territory: United States."},
        {{Territoire::etats_unis, "Ny", " Kings "}, "Territory: United States, New York (NY), county: Kings."},
        {{Territoire::etats_unis, {}, "Marin"}, "Territory: United States, county: Marin."},
        {{Territoire::royaume_uni, " sct", " Fife "}, "Territory: United Kingdom, Scotland, local council: Fife."},
        {{Territoire::royaume_uni, "XX", {}}, "Territory: United Kingdom."},
    };
    for (const auto& c : cas) EXPECT_EQ(ligne_territoire(c.territoire), c.ligne);
}

// Animals are counted apart from persons, and their part disappears when there are none, whereas
// the persons are stated even at zero. Zero takes the singular in French, "0 personne", and the
// plural in English, "0 people".
TEST(LigneFoyer, PersonsAndAnimals) {
    const auto membres = [](std::vector<const char*> categories) {
        std::vector<foyer::Membre> liste;
        for (const auto* c : categories) liste.push_back(foyer::Membre{.categorie = c});
        return liste;
    };
    const struct {
        std::vector<foyer::Membre> membres;
        const char *francais, *anglais;
    } cas[] = {
        {membres({"animal", "animal"}), "Foyer : 0 personne, 2 animaux.", "Household: 0 people, 2 pets."},
        {membres({"adulte"}), "Foyer : 1 personne.", "Household: 1 person."},
        {membres({"adulte", "bebe", "animal"}), "Foyer : 2 personnes, 1 animal.", "Household: 2 people, 1 pet."},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ligne_foyer(c.membres, false), c.francais);
        EXPECT_EQ(ligne_foyer(c.membres, true), c.anglais);
    }
}

class Assemblage : public ::testing::Test {
protected:
    // Without an id a new member is written; with the id returned by an earlier call, that same
    // member is written again with the new values.
    std::int64_t membre(const char* prenom, const char* categorie, std::optional<double> poids = {},
                        std::optional<std::int64_t> id = {}) {
        foyer::Membre m;
        m.id = id;
        m.prenom = prenom;
        m.categorie = categorie;
        m.annee_naissance = 1990;
        m.poids_kg = poids;
        return foyer::ecrire_membre(c, m);
    }
    std::int64_t lieu(const char* nom, const char* role) {
        return foyer::ecrire_habitation(c, foyer::habitation_depuis_json(objets::test::lieu_avec_pieces(nom, role)));
    }
    // A missing sheet becomes a fixed text, so a failed search shows in its message that there was
    // no sheet instead of reading an empty optional.
    std::string texte(std::string_view question, std::size_t budget = 3600) {
        const auto fiche = fiche_foyer(c, question, budget, midi);
        return fiche ? fiche->passage.texte : "(pas de fiche)";
    }
    static Lignes lignes(const std::string& texte) {
        Lignes l;
        std::istringstream flux(texte);
        for (std::string ligne; std::getline(flux, ligne);) l.push_back(ligne);
        return l;
    }

    // Belongs to the fixture, so what one test writes or drops is not seen by the next.
    base::Connexion c = foyer::ouvrir_base_foyer();
};

TEST_F(Assemblage, NoSheetForAnEmptyHouseholdAndTheRecordOfOne) {
    EXPECT_FALSE(fiche_foyer(c, "Où sont les piles ?", 3600, midi));
    membre("Léa", "adulte");
    const auto fiche = fiche_foyer(c, "Bonjour", 3600, midi);
    ASSERT_TRUE(fiche);
    const auto& p = fiche->passage;
    EXPECT_EQ(p.id, -1);
    EXPECT_EQ(p.document_id, "foyer");
    EXPECT_EQ(p.titre, "Votre foyer, données saisies dans Tarvik");
    EXPECT_EQ(p.langue, "fr");
    EXPECT_EQ(p.repere, "fiche du 2026-03-02");
    EXPECT_FALSE(p.annee);
    EXPECT_FALSE(p.page);
    EXPECT_FALSE(fiche->poids_connus);
    // Members only: the head lines; nothing found, and no place to list.
    const auto l = lignes(p.texte);
    // ASSERT stops the test here if there are too few lines, since the indexed reads below would
    // go past the end. The exact count is checked after them, once each line has had its own
    // message.
    ASSERT_GE(l.size(), 5u) << p.texte;
    EXPECT_EQ(l[0], "Fiche établie par Tarvik le 2026-03-02 d'après les données saisies par l'utilisateur.");
    EXPECT_EQ(l[1], "Territoire : France, département non renseigné.");
    EXPECT_EQ(l[2], "Foyer : 1 personne.");
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // beginning of the line and leaves the rest of it free.
    EXPECT_EQ(l[3].rfind("- Léa : ", 0), 0u) << l[3];
    EXPECT_EQ(l[4], "Aucun stock saisi dans Tarvik.");
    EXPECT_EQ(l.size(), 5u) << p.texte;
    // Written again from the same lines: the same text under its budget, the head cut short under a small one.
    EXPECT_EQ(fiche->budget, 3600u);
    ASSERT_TRUE(fiche->rediger);
    EXPECT_EQ(fiche->rediger(3600), p.texte);
    // One line of the five is kept, hence the 4 in the notice. That line takes 88 bytes and the
    // notice goes past 100, so with a budget this small the text can be longer than asked.
    EXPECT_EQ(fiche->rediger(100),
              "Fiche établie par Tarvik le 2026-03-02 d'après les données saisies par l'utilisateur.\n"
              "(… 4 lignes de plus, à voir dans Tarvik.)");
    // A finding question with nothing stored says so.
    EXPECT_EQ(lignes(texte("Où est mon sac ?")).back(), "- Aucun objet rangé dans les pièces.");

    // The territory setting alone turns the title, the language code and the lines to English; no
    // language is set here.
    foyer::ecrire_reglage(c, "territoire", "uk");
    foyer::ecrire_reglage(c, "etat", "WLS");
    const auto en = fiche_foyer(c, "first aid", 3600, midi);
    ASSERT_TRUE(en);
    EXPECT_EQ(en->passage.titre, "Your household, data entered in Tarvik");
    EXPECT_EQ(en->passage.langue, "en");
    EXPECT_EQ(en->passage.repere, "sheet of 2026-03-02");
    EXPECT_EQ(lignes(en->passage.texte).at(1), "Territory: United Kingdom, Wales.");
}

// A weight of 0 counts as unknown. Léa has no weight at any point, so the final true shows that
// one member without a weight does not prevent it.
TEST_F(Assemblage, WeightsAreKnownOnlyForAHealthQuestion) {
    membre("Léa", "adulte");
    const auto enfant = membre("Tom", "enfant", 0);
    EXPECT_FALSE(fiche_foyer(c, "dose de paracétamol pour un enfant", 3600, midi)->poids_connus);
    // Passing Tom's id corrects his record. Without it there would be a second Tom, and the first
    // would keep his zero.
    membre("Tom", "enfant", 18, enfant);
    EXPECT_TRUE(fiche_foyer(c, "dose de paracétamol pour un enfant", 3600, midi)->poids_connus);
    // The data is the same as on the line before; only the question differs, and it is not about
    // health.
    EXPECT_FALSE(fiche_foyer(c, "où est la lampe", 3600, midi)->poids_connus);
}

TEST_F(Assemblage, TheQuestionChoosesTheSectionsAndTheirOrder) {
    const auto lea = membre("Léa", "adulte");
    const auto maison = lieu("Maison", "principal");
    lieu("Chalet", "secondaire");
    foyer::demarrer_operation(c, "inondation", maison);
    const auto sans_piles = texte("Où sont les piles ?");
    const auto l = lignes(sans_piles);
    EXPECT_NE(std::find(l.begin(), l.end(), "Autres lieux : « Chalet » (lieu secondaire, Lyon)."), l.end()) << sans_piles;
    EXPECT_NE(std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.starts_with("Situation en cours : inondation, depuis le "); }),
              l.end()) << sans_piles;
    // Nothing designated: "où" brings the places, and the rooms' contents come last.
    const auto lieux = sans_piles.find("Lieux du foyer :");
    const auto objets = sans_piles.find("Objets rangés dans les lieux :");
    // If the places were missing, their position would be npos, the largest value, and this
    // comparison would fail. Missing contents would let it pass, hence the separate check that
    // follows.
    EXPECT_LT(lieux, objets) << sans_piles;
    EXPECT_NE(objets, std::string::npos) << sans_piles;

    objets::ArticleStock piles;
    piles.categorie = "energie";
    piles.nom = "Piles AA";
    piles.quantite = 12;
    objets::enregistrer_article_stock(c, piles);
    // The same question now designates a stored article, and that takes the place of the list of
    // places which "où" brought in before.
    const auto avec_piles = texte("Où sont les piles ?");
    EXPECT_EQ(avec_piles.find("Lieux du foyer :"), std::string::npos) << avec_piles;
    EXPECT_NE(avec_piles.find("Ce que la question semble désigner :\n- Piles AA (réserve) : 12."), std::string::npos) << avec_piles;

    foyer::Papier ordonnance;
    ordonnance.membre_id = lea;
    ordonnance.genre = "ordonnance";
    ordonnance.intitule = "Ordonnance de Léa";
    foyer::enregistrer_papier(c, ordonnance);
    // The question holds a word for each of the sections listed below, in a different order, so
    // the order found is the sheet's own.
    const auto tout = texte("santé, stock, sac, contacts, électricité, check-list, papiers et carnet : où ?");
    std::size_t avant = 0;
    for (const auto* titre : {"Ordonnances enregistrées :", "Stocks (catégorie", "Sacs d'évacuation :", "Lieux du foyer :",
                              "Plan familial de crise :", "Check-lists de préparation :", "Papiers enregistrés :",
                              "Objets rangés dans les lieux :"}) {
        const auto ici = tout.find(titre);
        EXPECT_NE(ici, std::string::npos) << titre << "\n" << tout;
        // A missing title has already been reported. Storing its npos in `avant` would make all
        // the following titles fail as well.
        if (ici == std::string::npos) continue;
        EXPECT_GT(ici, avant) << titre << "\n" << tout;
        avant = ici;
    }
    // size() counts bytes, so an accented letter weighs two against the budget of 1200.
    EXPECT_LE(texte("santé, stock, sac, contacts, électricité, check-list, papiers et carnet", 1200).size(), 1200u);
}

TEST_F(Assemblage, ADatabaseErrorLeavesTheQuestionWithoutItsSheet) {
    membre("Léa", "adulte");
    std::ostringstream erreurs;
    EXPECT_TRUE(fiche_pour_question(c, "mes papiers", Palier::minimal, erreurs, midi));
    // At this level there is no sheet even though the database is sound, and the empty stream
    // checked next shows that this is not reported as an error.
    EXPECT_FALSE(fiche_pour_question(c, "mes papiers", Palier::extraits_seuls, erreurs, midi));
    EXPECT_EQ(erreurs.str(), "");
    // Only a question that brings the papers reads this table, so the failure depends on the words
    // "mes papiers".
    c.executer("DROP TABLE papiers");
    EXPECT_FALSE(fiche_pour_question(c, "mes papiers", Palier::complet, erreurs, midi));
    EXPECT_EQ(erreurs.str(), "Fiche du foyer non jointe à la question : no such table: papiers\n");
    // The designation section reads every object, whatever the question.
    c.executer("DROP TABLE objets");
    erreurs.str("");
    // "bonjour" does not bring the papers, so the table dropped earlier is not what fails here:
    // the message must name objets.
    EXPECT_FALSE(fiche_pour_question(c, "bonjour", Palier::leger, erreurs, midi));
    EXPECT_EQ(erreurs.str().rfind("Fiche du foyer non jointe à la question : no such table: objets", 0), 0u) << erreurs.str();
    EXPECT_EQ(budget_fiche(Palier::complet), 3600u);
    EXPECT_EQ(budget_fiche(Palier::leger), 2000u);
    EXPECT_EQ(budget_fiche(Palier::minimal), 1200u);
}

}  // namespace
}  // namespace tarvik::assistant
