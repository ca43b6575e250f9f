/*
 * Saves, lists and deletes household papers and their scanned pages, and checks what the database
 * holds afterwards. Helpers build a valid paper or a minimal image, a test changes one thing in
 * it, and refus turns the thrown refusal into text to compare. A member is stored first, then the
 * paper, then its pages, since each step needs the id returned by the one before. Tables of bad
 * input are followed by a comparison of the rows, to show that refused calls stored nothing. The
 * last two tests work on a database file and search its raw bytes for deleted content.
 */
#include "moteur/foyer/papiers.h"

#include <gtest/gtest.h>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/images.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/ouverture.h"
#include "tests/kit/images.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;
using tarvik::test::DossierTemporaire;
using Octets = std::vector<std::uint8_t>;

// Stores an adult and returns the new id. Tests need it before any paper, because
// enregistrer_papier refuses a member it cannot find.
std::int64_t nouveau_membre(base::Connexion& c, const std::string& prenom = "Léa") {
    Membre m;
    m.prenom = prenom;
    m.categorie = "adulte";
    return ecrire_membre(c, m);
}

// Builds a paper that passes the checks but is not stored yet. It carries no id, so the first save
// inserts it. The title comes before the kind in the parameter list, so a call with two arguments
// changes the title and keeps "identite".
Papier papier(std::int64_t membre, std::string intitule = "Passeport", std::string genre = "identite") {
    Papier p;
    p.membre_id = membre;
    p.genre = std::move(genre);
    p.intitule = std::move(intitule);
    return p;
}

// The refusal in both languages ("" when nothing is thrown).
std::pair<std::string, std::string> refus(const std::function<void()>& f) {
    // An exception of any type other than Erreur goes through and fails the test, so an unrelated
    // failure cannot pass for a refusal.
    try {
        f();
    } catch (const Erreur& e) {
        return {e.texte(Langue::francais), e.texte(Langue::anglais)};
    }
    return {"", ""};
}

// The eight signature bytes followed by filler, with no image data behind them. That is enough
// because pages are recognized by their leading bytes. A taille below 8 would make resize cut the
// signature itself.
Octets png(std::size_t taille = 64) {
    Octets o{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    o.resize(taille, 0x42);
    return o;
}

// The five-byte mark, then filler up to taille, which must be 5 or more for the mark to stay
// whole.
Octets pdf(std::size_t taille = 64) {
    Octets o{'%', 'P', 'D', 'F', '-'};
    o.resize(taille, 'x');
    return o;
}

TEST(PapiersFoyer, DateCheckTakesOnlyRealCalendarDays) {
    auto c = ouvrir_base_foyer();
    // 2024 and 2000 are leap years; 2000 is one because it divides by 400.
    for (const char* bonne : {"2024-02-29", "2023-12-31", "2000-01-01"})
        EXPECT_NO_THROW(verifier_date_champ(c, std::string(bonne), "Date du document")) << bonne;
    // A missing date is accepted, whereas the empty string in the table below is refused as a
    // badly written one.
    EXPECT_NO_THROW(verifier_date_champ(c, std::nullopt, "Date du document"));
    struct Cas {
        const char* date;
        const char* etiquette;
        const char* francais;
        const char* anglais;
    };
    // The text is quoted as it was typed: the trailing blank of "2024-02-28 " leaves two spaces
    // before the parenthesis. The label arrives in French, and the English message translates the
    // two labels it knows; "Échéance" is not one of them and comes through unchanged.
    const Cas cas[] = {
        {"2023-02-29", "Date du document", "Date du document invalide : 2023-02-29 (attendu AAAA-MM-JJ).",
         "Invalid document date: 2023-02-29 (expected YYYY-MM-DD)."},
        {"2024-2-29", "Date de fin de validité", "Date de fin de validité invalide : 2024-2-29 (attendu AAAA-MM-JJ).",
         "Invalid expiration date: 2024-2-29 (expected YYYY-MM-DD)."},
        {"2024-02-28 ", "Date du document", "Date du document invalide : 2024-02-28  (attendu AAAA-MM-JJ).",
         "Invalid document date: 2024-02-28  (expected YYYY-MM-DD)."},
        {"", "Date du document", "Date du document invalide :  (attendu AAAA-MM-JJ).",
         "Invalid document date:  (expected YYYY-MM-DD)."},
        {"2024-02-28 10:00", "Date du document", "Date du document invalide : 2024-02-28 10:00 (attendu AAAA-MM-JJ).",
         "Invalid document date: 2024-02-28 10:00 (expected YYYY-MM-DD)."},
        {"2024-04-31", "Échéance", "Échéance invalide : 2024-04-31 (attendu AAAA-MM-JJ).",
         "Invalid Échéance: 2024-04-31 (expected YYYY-MM-DD)."},
    };
    for (const auto& k : cas) {
        const auto [fr, en] = refus([&] { verifier_date_champ(c, std::string(k.date), k.etiquette); });
        EXPECT_EQ(fr, k.francais);
        EXPECT_EQ(en, k.anglais);
    }
}

// Six refusals come first, then a successful save, then an update of the same paper.
TEST(PapiersFoyer, SaveChecksEverythingBeforeItsOneWrite) {
    auto c = ouvrir_base_foyer();
    const auto lea = nouveau_membre(c);
    // Starts from a fresh valid paper each time and spoils one field, so a refusal can have one
    // cause only.
    auto avec = [&](auto modifier) {
        auto p = papier(lea);
        modifier(p);
        return p;
    };
    struct Cas {
        Papier p;
        std::string francais;
        std::string anglais;
    };
    const std::string inconnu = std::to_string(lea + 50);
    const Cas cas[] = {
        {avec([](Papier& p) { p.genre = "Identite"; }), "genre de papier inconnu : Identite",
         "genre de papier inconnu : Identite"},
        // Quoted on one line, cut short.
        {avec([](Papier& p) { p.genre = "id\nentite" + std::string(60, 'e'); }),
         "genre de papier inconnu : id\uFFFDentit" + std::string(32, 'e') + "…",
         "genre de papier inconnu : id\uFFFDentit" + std::string(32, 'e') + "…"},
        {avec([](Papier& p) { p.intitule = " \t\u00a0 "; }), "Indiquez de quel papier il s'agit.",
         "Say which document this is."},
        {avec([](Papier& p) { p.expire_le = "2023-02-29"; }),
         "Date de fin de validité invalide : 2023-02-29 (attendu AAAA-MM-JJ).",
         "Invalid expiration date: 2023-02-29 (expected YYYY-MM-DD)."},
        {avec([](Papier& p) { p.id = 999; }), "papier introuvable : 999", "papier introuvable : 999"},
        {avec([&](Papier& p) { p.membre_id = lea + 50; }), "membre introuvable : " + inconnu,
         "household member not found: " + inconnu},
    };
    // Taken once before the loop, so the comparison after it covers all six refused saves
    // together.
    const auto avant = toutes_les_lignes(c);
    for (const auto& k : cas) {
        const auto [fr, en] = refus([&] { enregistrer_papier(c, k.p); });
        EXPECT_EQ(fr, k.francais);
        EXPECT_EQ(en, k.anglais);
    }
    EXPECT_EQ(toutes_les_lignes(c), avant);

    // The title is trimmed on saving, while the notes below keep their outer blanks.
    auto p = papier(lea, "  Passeport \n");
    p.notes = "  rangé dans le tiroir  ";
    p.date_document = "2024-02-29";
    // Keeping the returned id in p is what turns the next save of p into an update.
    p.id = enregistrer_papier(c, p);
    const auto lus = lire_papiers(c, lea);
    ASSERT_EQ(lus.size(), 1u);
    EXPECT_EQ(lus[0].intitule, "Passeport");
    EXPECT_EQ(lus[0].notes, "  rangé dans le tiroir  ");
    // The day of creation is filled in during the save, since the test leaves ajoute_le alone;
    // SQLite's date('now') is a UTC day.
    EXPECT_EQ(lus[0].ajoute_le, texte(c, "SELECT date('now')"));

    // An update may move the paper to another member; its pages stay.
    const auto page = ajouter_image_papier(c, *p.id, png(), png());
    const auto max = nouveau_membre(c, "Max");
    p.membre_id = max;
    p.genre = "ordonnance";
    // An update returns the id it was given. A new id would mean a second row, and the page would
    // still hang on the first one.
    EXPECT_EQ(enregistrer_papier(c, p), *p.id);
    EXPECT_TRUE(lire_papiers(c, lea).empty());
    const auto deplaces = lire_papiers(c, max);
    ASSERT_EQ(deplaces.size(), 1u);
    EXPECT_EQ(deplaces[0].genre, "ordonnance");
    ASSERT_EQ(deplaces[0].fichiers.size(), 1u);
    EXPECT_EQ(deplaces[0].fichiers[0].id, page);
}

// Papers are grouped by member, then by kind, then run from the newest date to the oldest. A paper
// without a date is ranked by its day of creation.
TEST(PapiersFoyer, ListingOrdersMembersKindsAndDatesAndCountsDaysLeft) {
    auto c = ouvrir_base_foyer();
    const auto lea = nouveau_membre(c);
    const auto max = nouveau_membre(c, "Max");
    // Zoé gets no paper, to show that filtering on such a member gives an empty list and no
    // refusal.
    const auto sans = nouveau_membre(c, "Zoé");
    auto enregistre = [&](std::int64_t membre, const char* intitule, const char* genre,
                          std::optional<std::string> date, std::optional<std::string> expire) {
        auto p = papier(membre, intitule, genre);
        p.date_document = std::move(date);
        p.expire_le = std::move(expire);
        return enregistrer_papier(c, p);
    };
    // Both days come from SQLite's clock, so the days left are 0 and -1 whatever day the test
    // runs.
    const auto aujourdhui = texte(c, "SELECT date('now')");
    const auto hier = texte(c, "SELECT date('now', '-1 day')");
    // Max's paper is saved first and must be listed last, so the order of insertion cannot produce
    // the expected result.
    enregistre(max, "Carte", "identite", std::nullopt, std::nullopt);
    enregistre(lea, "Ordonnance", "ordonnance", "2020-01-01", hier);
    enregistre(lea, "Ancien passeport", "identite", "2010-05-05", aujourdhui);
    enregistre(lea, "Permis", "identite", "2099-01-01", std::nullopt);  // after its creation day
    enregistre(lea, "Carte vitale", "identite", std::nullopt, std::nullopt);  // creation day today

    std::vector<std::string> ordre;
    // Without a member id the whole household is listed. Writing "null" keeps a paper with no
    // expiry apart from one that expires today, which gives 0.
    for (const auto& p : lire_papiers(c, std::nullopt))
        ordre.push_back(p.intitule + "|" + (p.jours_restants ? std::to_string(*p.jours_restants) : "null"));
    // Within Léa's identity papers 2099 comes before today, and today before 2010. Her
    // prescription follows although its date of 2020 is later than 2010, because the kind is
    // compared before the date.
    EXPECT_EQ(ordre, (std::vector<std::string>{"Permis|null", "Carte vitale|null", "Ancien passeport|0",
                                               "Ordonnance|-1", "Carte|null"}));
    EXPECT_TRUE(lire_papiers(c, sans).empty());
    EXPECT_EQ(lire_papiers(c, max).size(), 1u);

    const auto j = papier_en_json(lire_papiers(c, max)[0]);
    std::vector<std::string> cles;
    for (const auto& [cle, _] : j.items()) cles.push_back(cle);
    // The order of the keys is compared as well as their names.
    EXPECT_EQ(cles, (std::vector<std::string>{"id", "membre_id", "genre", "intitule", "date_document", "expire_le",
                                              "notes", "ajoute_le", "fichiers", "jours_restants"}));
    // A value that is absent is written as null and its key stays in the object.
    EXPECT_TRUE(j["jours_restants"].is_null());
    EXPECT_TRUE(j["date_document"].is_null());
}

// Checks run on the page, then on the thumbnail, then on the existence of the paper.
TEST(PapiersFoyer, PageChecksComeInOrderAndThePaperIsTestedLast) {
    auto c = ouvrir_base_foyer();
    const auto id = enregistrer_papier(c, papier(nouveau_membre(c)));
    // Twelve bytes with a well-formed GIF mark: the refusal is about the format, not about an
    // empty or very short page.
    const Octets gif{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0};
    struct Cas {
        const char* nom;
        std::int64_t papier;
        Octets page;
        Octets miniature;
        std::string francais;
        std::string anglais;
    };
    // The test stores one paper, so id + 7 matches none.
    const std::string introuvable = "papier introuvable : " + std::to_string(id + 7);
    // Each row is valid up to the check it aims at. The row with a GIF page and no paper has two
    // faults and must report the format, which proves that the paper is looked up later. A PDF is
    // accepted as a page but not as a thumbnail.
    const Cas cas[] = {
        {"empty page", id, {}, png(), "Fichier vide.", "The file is empty."},
        {"page one byte over", id, pdf(taille_page_max + 1), png(), "Fichier trop lourd (20 Mo au plus).",
         "File too large (20 MB at most)."},
        {"GIF page", id, gif, png(), "Format non reconnu : photo JPEG, PNG ou WebP, ou PDF.",
         "Unrecognized format: JPEG, PNG, or WebP photo, or PDF."},
        {"short PDF mark", id, {'%', 'P', 'D', 'F'}, png(), "Format non reconnu : photo JPEG, PNG ou WebP, ou PDF.",
         "Unrecognized format: JPEG, PNG, or WebP photo, or PDF."},
        {"empty thumbnail", id, png(), {}, "Miniature vide.", "Thumbnail is empty."},
        {"thumbnail one byte over", id, png(), png(tarvik::taille_image_max + 1), "Miniature trop lourde (1 Mo au plus).",
         "Thumbnail too large (1 MB at most)."},
        {"PDF thumbnail", id, png(), pdf(), "Miniature : format non reconnu (JPEG, PNG ou WebP).",
         "Thumbnail: unrecognized format (JPEG, PNG, or WebP)."},
        {"bad page and no paper", id + 7, gif, png(), "Format non reconnu : photo JPEG, PNG ou WebP, ou PDF.",
         "Unrecognized format: JPEG, PNG, or WebP photo, or PDF."},
        {"no paper", id + 7, png(), png(), introuvable, introuvable},
    };
    const auto avant = toutes_les_lignes(c);
    for (const auto& k : cas) {
        const auto [fr, en] = refus([&] { ajouter_image_papier(c, k.papier, k.page, k.miniature); });
        EXPECT_EQ(fr, k.francais) << k.nom;
        EXPECT_EQ(en, k.anglais) << k.nom;
    }
    EXPECT_EQ(toutes_les_lignes(c), avant);

    // Both limits themselves pass, and "%PDF-" alone makes a PDF.
    const auto grande = ajouter_image_papier(c, id, pdf(taille_page_max), png(tarvik::taille_image_max));
    // Reading both columns back at full length shows that the largest accepted contents are stored
    // uncut.
    EXPECT_EQ(lire_image_papier(c, grande, ColonnePage::image).size(), taille_page_max);
    EXPECT_EQ(lire_image_papier(c, grande, ColonnePage::miniature).size(), tarvik::taille_image_max);
    // No type is passed in by the caller; the stored one is derived from the bytes.
    EXPECT_EQ(texte(c, "SELECT type_mime FROM papiers_images WHERE id = " + std::to_string(grande)), "application/pdf");
}

// A page gets the rank after the highest one in use, and removing a page does not renumber the
// others.
TEST(PapiersFoyer, RanksLeaveGapsAndDeletionsAreIdempotent) {
    auto c = ouvrir_base_foyer();
    const auto id = enregistrer_papier(c, papier(nouveau_membre(c)));
    const auto p1 = ajouter_image_papier(c, id, png(), png());
    const auto p2 = ajouter_image_papier(c, id, pdf(), png());
    const auto p3 = ajouter_image_papier(c, id, png(), png());
    supprimer_fichier_papier(c, p2);
    // Deleting a page that is already gone does nothing, while reading it, further down, is
    // refused.
    EXPECT_NO_THROW(supprimer_fichier_papier(c, p2));
    const auto p4 = ajouter_image_papier(c, id, pdf(), png());
    // After rank 2 is removed, ranks 1 and 3 remain. Counting pages would give 3 again and clash
    // with p3; the highest rank plus one gives 4.
    EXPECT_EQ(lignes(c, "SELECT rang FROM papiers_images ORDER BY rang"), "1\n3\n4\n");
    const auto lu = lire_papiers(c, std::nullopt);
    ASSERT_EQ(lu.size(), 1u);
    ASSERT_EQ(lu[0].fichiers.size(), 3u);
    EXPECT_EQ(lu[0].fichiers[0].id, p1);
    EXPECT_EQ(lu[0].fichiers[1].id, p3);
    EXPECT_EQ(lu[0].fichiers[2].id, p4);
    // The first page left is a PNG and the last one a PDF, so both values of the flag are seen.
    EXPECT_FALSE(lu[0].fichiers[0].pdf);
    EXPECT_TRUE(lu[0].fichiers[2].pdf);
    EXPECT_EQ(refus([&] { lire_image_papier(c, p2, ColonnePage::image); }).first,
              "fichier introuvable : " + std::to_string(p2));

    supprimer_papier(c, id);
    EXPECT_NO_THROW(supprimer_papier(c, id));
    // Three pages were still attached, and they go with their paper.
    EXPECT_EQ(entier(c, "SELECT count(*) FROM papiers_images"), 0);
}

// Uses complete images in place of the bare signatures of the other tests, and compares the stored
// type with the one the test kit finds for the same bytes.
TEST(PapiersFoyer, PagesMadeByRealToolsComeBackWithTheTypeFileSees) {
    DossierTemporaire d;
    auto c = ouvrir_base_foyer();
    const auto id = enregistrer_papier(c, papier(nouveau_membre(c)));
    // One JPEG thumbnail serves all three pages, so the thumbnail's format differs from the page's
    // in two of them.
    const auto miniature = tarvik::test::image_dessinee(d, "jpg");
    for (const char* extension : {"jpg", "png", "webp"}) {
        const auto page = tarvik::test::image_dessinee(d, extension, "40x30");
        const auto page_id = ajouter_image_papier(c, id, page, miniature);
        EXPECT_EQ(texte(c, "SELECT type_mime FROM papiers_images WHERE id = " + std::to_string(page_id)),
                  tarvik::test::type_mime(d, page))
            << extension;
        // Equality is byte for byte: the page is stored as received, with no new encoding.
        EXPECT_EQ(lire_image_papier(c, page_id, ColonnePage::image), page);
        EXPECT_EQ(lire_image_papier(c, page_id, ColonnePage::miniature), miniature);
    }
}

// A row that is deleted in the ordinary way can leave its bytes in free space of the file, so the
// test looks at the file itself and not at query results.
TEST(PapiersFoyer, DeletedPageLeavesNoTraceInTheDatabaseFile) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    {
        auto c = fichier_prepare(chemin);
        const auto id = enregistrer_papier(c, papier(nouveau_membre(c)));
        // The control: finding this mark later proves that the search can see page contents,
        // without which the two negative checks would mean nothing.
        const auto garde = ajouter_image_papier(c, id, photo_marquee("GARDEE-7a1"), png());
        // The page and its thumbnail carry different marks, so a trace left by either one is told
        // apart.
        const auto page = ajouter_image_papier(c, id, photo_marquee("EFFACEE-9q2"), photo_marquee("MINIEFF-3k8"));
        supprimer_fichier_papier(c, page);
        (void)garde;
    }
    // The inner block has ended and destroyed the connection before the file is read.
    const auto octets = lire_fichier(chemin);
    EXPECT_TRUE(contient(octets, "GARDEE-7a1"));  // the file is searched in clear here
    EXPECT_FALSE(contient(octets, "EFFACEE-9q2"));
    EXPECT_FALSE(contient(octets, "MINIEFF-3k8"));
}

// A small page shares its database page with others: later pages split it
// and copy its cell elsewhere, and the copy left behind must go too.
TEST(PapiersFoyer, DeletedPageMovedByLaterWritesLeavesNoTraceInTheDatabaseFile) {
    DossierTemporaire d;
    const auto chemin = d / "foyer.sqlite";
    // Repeats the mark 20 times behind a PNG signature, so the 12-character mark below gives a
    // page of 248 bytes.
    const auto petite = [](const std::string& marque) {
        Octets o{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
        for (int i = 0; i < 20; ++i) o.insert(o.end(), marque.begin(), marque.end());
        return o;
    };
    {
        auto c = fichier_prepare(chemin);
        const auto id = enregistrer_papier(c, papier(nouveau_membre(c)));
        const auto page = ajouter_image_papier(c, id, petite("DEPLACEE-4m1"), png());
        // Sixty rows of 208 and 64 bytes add 16,320 bytes of content, enough to make the table
        // grow around the first page. Counting from 1000 keeps the marks equally long and makes
        // the last one 1059.
        for (int i = 0; i < 60; ++i) ajouter_image_papier(c, id, petite("AUTRE-" + std::to_string(1000 + i)), png());
        // The first page written is deleted last, once the later writes have had the chance to
        // move it.
        supprimer_fichier_papier(c, page);
    }
    const auto octets = lire_fichier(chemin);
    EXPECT_TRUE(contient(octets, "AUTRE-1059"));  // the file is searched in clear here
    EXPECT_FALSE(contient(octets, "DEPLACEE-4m1"));
}

}  // namespace
}  // namespace tarvik::foyer
