// The full-text search: the words and expressions, the excerpt, then
// searches in indexes our job built from archives written by libzim's own
// writer, against the sqlite3 shell's answer to the same MATCH and against
// libzim's own full-text index (python3-libzim and kiwix-search).
#include "moteur/wikipedia/recherche_texte.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include <unicode/utf8.h>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/wikipedia/index_wikipedia.h"
#include "moteur/wikipedia/recherche_titres.h"
#include "moteur/wikipedia/texte_html.h"
#include "tests/kit/images.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/chemins.h"

namespace tarvik::wikipedia {
namespace {

using nlohmann::json;

// Shared by the fixture and the libzim comparison below. The path is built from the parent of the
// test data folder while the program initializes its globals, before the first test runs.
const fs::path scripts = fs::path(tarvik::test::donnees_test()).parent_path() / "moteur/wikipedia";

// Turns a refusal into its French text so that a test can compare the exact words. An exception
// other than Erreur passes through and fails the test; when nothing is thrown, the returned
// sentence matches none of the expected messages.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais);
    }
    return "(pas d'erreur)";
}

// Words are runs of letters and digits, so an apostrophe of either kind separates: "l’eau" gives
// "l", dropped as a single character, and "eau". Case and accents stay as typed, and "ßé" passes
// because two characters are counted, not bytes.
TEST(MotsRequete, LettresEtChiffresDAuMoinsDeuxCaracteres) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cas{
        {"l’eau potable", {"eau", "potable"}},
        {"l' a ; b ?", {}},
        {"Été 2024, x", {"Été", "2024"}},
        {"\"eau\" OR NEAR(x*", {"eau", "OR", "NEAR"}},
        {"ßé œil", {"ßé", "œil"}},
    };
    for (const auto& [texte, mots] : cas) EXPECT_EQ(mots_requete(texte), mots) << texte;
    // The double quotes turn each word into an FTS5 string, so a typed OR or NEAR is searched as a
    // word and not run as an operator. The star after the last word makes it a prefix, which suits
    // a word still being typed; the form that accepts any word has no star.
    EXPECT_EQ(expression_match({"eau", "potable"}, FormeExpression::toutes), R"("eau" AND "potable"*)");
    EXPECT_EQ(expression_match({"eau", "potable"}, FormeExpression::une), R"("eau" OR "potable")");
    // A single word is also the last one, so it takes the star.
    EXPECT_EQ(expression_match({"eau"}, FormeExpression::toutes), R"("eau"*)");
}

// Positions are byte offsets. In "ωeau 'eau" the ω takes two bytes and is a letter, so the "eau"
// at 2 lies inside a word; the one after the apostrophe, at 7, counts. A digit in front also makes
// it the inside of a word. An empty word is found nowhere.
TEST(PositionMot, SeulementEnDebutDeMot) {
    const std::vector<std::tuple<std::string, std::string, std::optional<std::size_t>>> cas{
        {"eau claire", "eau", 0}, {"bureau, eau", "eau", 8}, {"le bureau", "eau", std::nullopt},
        {"ωeau 'eau", "eau", 7},  {"9eau eau", "eau", 5},    {"eau", "", std::nullopt},
    };
    for (const auto& [texte, mot, position] : cas) EXPECT_EQ(position_mot(texte, mot), position) << texte;
}

std::string fois(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The window is 260 bytes, 86 of them before the match. With the match at 300, the start falls at
// 214, then moves past the space at 219 to 220, eight words before "potable". The end falls at 480
// and drops back to the space at 477, which leaves sixteen full words and "abcdefghi".
TEST(ExtraitTexte, DeuxCentSoixanteOctetsCoupesAuxEspaces) {
    const std::string loin = fois("abcdefghi ", 30) + "potable " + fois("abcdefghi ", 30);
    const std::string cent =
        "Le filtre retient les particules mais ne rend pas potable une eau trouble sans une ebullition longue";
    // Guards the sample itself: at 100 bytes it is far below the 260 of the window, so its cut can
    // only come from the rule of the last space.
    ASSERT_EQ(cent.size(), 100u);
    // In the case of the fifty É, "potable" is at byte 51 once folded but at byte 101 in the text.
    // Counting back 86 gives 15, the middle of an É, so 14; the next space is at 100 and the
    // excerpt starts at 101, on the match. In the case of the é, byte 260 is the second half of a
    // character, so the end moves to 261, after 130 of them.
    const std::vector<std::tuple<std::string, std::string, std::string>> cas{
        // The match at byte 300: 86 bytes before it, from a word start, to the last space that fits.
        {loin, "Potable", "…" + fois("abcdefghi ", 8) + "potable " + fois("abcdefghi ", 16) + "abcdefghi…"},
        // A match before byte 87 starts the excerpt at the text's start.
        {fois("abcdefghi ", 8) + "potable " + fois("abcdefghi ", 30), "potable",
         fois("abcdefghi ", 8) + "potable " + fois("abcdefghi ", 16) + "abcdefghi…"},
        // The whole text would fit, but it ends at its last space.
        {cent, "filtre", cent.substr(0, cent.rfind(' ')) + "…"},
        // Only inside longer words: the text's first bytes.
        {"Le bureau est fermé.", "eau", "Le bureau est…"},
        {"Première ligne\nSeconde ligne", "ligne", "Première ligne · Seconde…"},
        {"Une\nligne", "ligne", "Une · ligne"},
        // Folded text is shorter than the text: the match is placed in the text.
        {fois("É", 50) + " potable", "POTABLE", "…potable"},
        // The end moves to a character boundary.
        {"x" + fois("é", 200), "zz", "x" + fois("é", 130) + "…"},
        {"", "eau", ""},
    };
    for (const auto& [texte, requete, extrait] : cas) EXPECT_EQ(extrait_texte(texte, requete), extrait) << texte;
}

// The excerpt as first written: the whole text folded, then every word
// looked for in it. The search folds only as far as the match.
std::string extrait_de_reference(std::string_view texte, std::string_view requete) {
    std::string plie;
    // One entry per byte of the folded text, holding the byte offset in the text of the character
    // it came from. This is what leads a match in the folded text back to the place to cut.
    std::vector<std::size_t> origines;
    std::size_t d = 0;
    // Folding goes character by character because the lengths change: É shrinks from two bytes to
    // one, and a ligature may become two letters. Folding the whole text in one call would lose
    // the correspondence.
    for (const std::string& c : caracteres_utf8(texte)) {
        const std::string m = motif_sans_accents(c);
        plie += m;
        // A character folded to several bytes repeats its offset for each of them; one folded to
        // nothing adds no entry. Both containers therefore keep the same size.
        origines.insert(origines.end(), m.size(), d);
        d += c.size();
    }
    std::vector<std::string> mots;
    // The query gets the same folding as the text, otherwise "POTABLE" would not be found in
    // "potable".
    const std::string q = motif_sans_accents(requete);
    const auto* o = reinterpret_cast<const std::uint8_t*>(q.data());
    std::int32_t debut_mot = -1;
    // The loop makes one more turn at the end of the query, with c still -1, so that a word
    // touching the end is closed like the others. U8_NEXT moves i forward and gives a negative c
    // for malformed bytes, which also close the current word.
    for (std::int32_t i = 0, n = static_cast<std::int32_t>(q.size());;) {
        const std::int32_t ici = i;
        UChar32 c = -1;
        if (i < n) U8_NEXT(o, i, n, c);
        if (ici < n && c >= 0 && est_alphanumerique(static_cast<char32_t>(c))) {
            if (debut_mot < 0) debut_mot = ici;
            continue;
        }
        // The length is counted here in bytes of the folded query, with ici the offset just after
        // the word.
        if (debut_mot >= 0 && ici - debut_mot >= 2) mots.push_back(q.substr(debut_mot, ici - debut_mot));
        debut_mot = -1;
        if (ici >= n) break;
    }
    // The earliest match of all the words wins, whatever their order in the query: for "potable
    // zzz" in a text where "zzz" comes first, the excerpt is placed on "zzz".
    std::optional<std::size_t> premier;
    for (const auto& mot : mots)
        if (const auto p = position_mot(plie, mot); p && (!premier || *p < *premier)) premier = p;
    // Without a match the excerpt is placed as if the match were at byte 0, so it shows the
    // beginning of the text.
    const std::size_t m = premier ? origines[*premier] : 0;
    // True for the second and later bytes of a UTF-8 character, where a cut would leave broken
    // text.
    const auto suite = [&](std::size_t i) { return (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80; };
    std::size_t debut = 0;
    if (m > 86) {
        debut = m - 86;
        while (debut > 0 && suite(debut)) --debut;
        // The start moves to the beginning of a word only if that does not go past the match. When
        // no space lies between the two, it stays on the character boundary, possibly inside a
        // long word.
        if (const auto e = texte.find(' ', debut); e != std::string_view::npos && e + 1 <= m) debut = e + 1;
    }
    std::size_t fin = std::min(debut + 260, texte.size());
    while (fin < texte.size() && suite(fin)) ++fin;
    // The end drops back to a space only if that space lies after the match, so the matched word
    // is not cut away. The test on fin keeps fin - 1 from wrapping around on an empty text.
    if (fin > 0)
        if (const auto e = texte.rfind(' ', fin - 1); e != std::string_view::npos && e > m) fin = e;
    std::string x = debut > 0 ? "…" : "";
    // Line breaks are replaced after the window is measured. Each one grows from one byte to four,
    // so an excerpt of several lines can be longer than 260 bytes.
    for (std::size_t i = debut; i < fin; ++i) x += texte[i] == '\n' ? std::string(" · ") : std::string(1, texte[i]);
    return fin < texte.size() ? x + "…" : x;
}

TEST(ExtraitTexte, PareilQueLeTexteEntierPlie) {
    // Matches on either side of the 4,096-byte steps of the folding, words
    // cut by them, characters that fold to more or fewer bytes, a word that
    // occurs late while another occurs early inside longer words.
    const std::string long_a = fois("bureau ", 585) + "eau";  // 4,098 bytes
    // With 4,093 x and a space, "potable" starts at 4,094 and spans byte 4,096; with 2,047 é and a
    // space, the œ of "cœur" starts exactly at 4,096. The case with \xff\xfe checks that malformed
    // bytes are handled alike by both functions.
    std::vector<std::pair<std::string, std::string>> cas{
        {fois("x", 4093) + " potable", "potable"},
        {fois("x", 4090) + " potable", "potable"},
        {fois("é", 2047) + " cœur", "coeur"},
        {fois("İ", 1400) + " eau", "eau"},
        {fois("ab ", 1365) + "zzz potable", "potable zzz"},
        {long_a, "eau"},
        {long_a + " " + fois("y", 5000) + " potable", "potable eau"},
        {fois("y ", 3000) + "Straße " + fois("z ", 3000) + "strasse", "strasse"},
        {fois("y", 4095) + "\xff\xfe eau \xc3", "eau"},
        {fois("mot ", 3000), "absent"},
    };
    // The plain text of real pages, with words taken from them.
    for (const char* page : {"tutorial/classes.html", "library/re.html"}) {
        std::ifstream f((fs::path("/usr/share/doc/python3.11/html") / page).string(), std::ios::binary);
        // Stops the test when the documentation is not installed, rather than comparing excerpts
        // of empty pages.
        ASSERT_TRUE(f) << page << ": python3.11-doc is needed (scripts/installer)";
        std::ostringstream html;
        html << f.rdbuf();
        const std::string texte = texte_de_html(html.str());
        for (const char* q : {"class", "Iterators generator", "zzz", "the", "ÉNUMÉRATION", "lambda", "sorted key",
                              "groupdict", "flags", "raise", "module namespace"})
            cas.emplace_back(texte, q);
    }
    for (const auto& [texte, requete] : cas)
        EXPECT_EQ(extrait_texte(texte, requete), extrait_de_reference(texte, requete)) << requete;
}

// cas.zim and the tutorial of python3.11-doc (with libzim's full-text
// index) are written once; each test installs them in its own data folder.
class RechercheTexte : public testing::Test {
protected:
    // Runs outside programs to write the source archives. Each run merges its error output into
    // the text it returns, so a failed assertion shows what the program said.
    static void SetUpTestSuite() {
        // A static pointer, because this function runs before any fixture object exists. The suite
        // owns it until TearDownTestSuite deletes it.
        sources_ = new test::DossierTemporaire;
        const auto s = test::lancer(test::programme_python() + " " +
                                    test::guillemets((scripts / "ecrire_titres_libzim.py").string()) + " " +
                                    test::guillemets(sources_->chemin().string()) + " 0 2>&1");
        ASSERT_EQ(s.code, 0) << s.texte;
        const auto l = test::lancer(test::programme_python() + " " +
                                    test::guillemets((scripts / "ecrire_ligatures_libzim.py").string()) + " " +
                                    test::guillemets(sources_->chemin().string()) + " 2>&1");
        ASSERT_EQ(l.code, 0) << l.texte;
        const fs::path pages = *sources_ / "doc";
        fs::create_directories(pages);
        // Only these three folders go into the archive. Symbolic links are copied as links, not
        // followed.
        for (const char* d : {"tutorial", "howto", "_static"})
            fs::copy(fs::path("/usr/share/doc/python3.11/html") / d, pages / d,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The plain square is the illustration passed to zimwriterfs with -I. The && chains the
        // two programs: if the image cannot be made, the archive is not attempted and the exit
        // code reports the failure.
        const auto z = test::lancer(std::string(test::convert_imagemagick) + " -size 48x48 xc:#3776ab " +
                                    test::guillemets((pages / "i.png").string()) +
                                    " && /usr/bin/zimwriterfs -w tutorial/index.html -I i.png -l eng -t Doc -d Doc "
                                    "-c Python -p Python " +
                                    test::guillemets(pages.string()) + " " +
                                    test::guillemets((*sources_ / "doc.zim").string()) + " 2>&1");
        ASSERT_EQ(z.code, 0) << z.texte;
    }
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }

    // The installed name may differ from the source name. A test uses this to put another archive
    // under a name that already has an index, hence the overwriting.
    void installer(const std::string& source, const std::string& nom) {
        fs::create_directories(dossier_ / "wikipedia");
        fs::copy_file(*sources_ / source, dossier_ / "wikipedia" / nom, fs::copy_options::overwrite_existing);
    }
    void indexer(const std::string& fichier) {
        SortiesIndexation sorties;
        // Always reports 2^40 bytes free, one tebibyte, so the indexing does not depend on the
        // disk of the machine that runs the tests.
        sorties.octets_libres = [](const fs::path&) { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
        indexer_archive(etat_, sorties, fichier);
    }
    // The index path is derived from the archive's path as well as from the index folder, by the
    // function the module itself provides, so the shell opens the file the search uses.
    fs::path index_de(const std::string& fichier) {
        return chemin_index_wikipedia(dossier_ / "index", dossier_ / "wikipedia" / fichier);
    }
    // Reaches the index from a separate process, both to read it and to damage it on purpose. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::string sqlite3_cli(const std::string& fichier, const std::string& sql) {
        const auto s = test::lancer("/usr/bin/sqlite3 " + test::guillemets(index_de(fichier).string()) + " " +
                                    test::guillemets(sql) + " 2>&1");
        EXPECT_EQ(s.code, 0) << sql << "\n" << s.texte;
        return s.texte;
    }
    // The paths the sqlite3 shell answers to the same MATCH, in its order.
    std::vector<std::string> selon_sqlite3(const std::string& fichier, const std::string& expression) {
        std::vector<std::string> chemins;
        // The expression goes unescaped between single quotes, so it must not contain an
        // apostrophe; words made of letters and digits satisfy this. bm25 gives its lowest values
        // to the best matches, hence the ascending order, and the first column weighs eight times
        // the second.
        std::istringstream flux(sqlite3_cli(fichier,
                                            "SELECT a.chemin FROM textes JOIN articles a ON a.id = "
                                            "textes.rowid WHERE textes MATCH '" +
                                                expression + "' ORDER BY bm25(textes, 8.0, 1.0) LIMIT 25"));
        for (std::string l; std::getline(flux, l);) chemins.push_back(l);
        return chemins;
    }
    // The answer as it was before the index kept the texts: the same
    // statement, each excerpt taken from the article in the archive.
    std::vector<ResultatTexte> depuis_l_archive(const std::string& fichier, const std::string& q) {
        auto db = base::Connexion::ouvrir(index_de(fichier), base::Connexion::Acces::lecture_seule);
        std::vector<LigneTexte> lignes;
        // The same two stages as the search: all the words first, then any of them, and only when
        // the first stage found no row. Rows of the two stages are never mixed.
        for (const auto forme : {FormeExpression::toutes, FormeExpression::une}) {
            auto r = db.preparer(
                "SELECT a.id, a.chemin, a.titre FROM textes JOIN articles a ON a.id = textes.rowid\n"
                "WHERE textes MATCH ?1 ORDER BY bm25(textes, 8.0, 1.0) LIMIT ?2");
            r.lier(1, expression_match(mots_requete(q), forme)).lier(2, std::int64_t{25});
            while (r.pas()) lignes.push_back({static_cast<std::uint32_t>(r.entier(0)), r.texte(1), r.texte(2)});
            if (!lignes.empty()) break;
        }
        // Passes rows without their kept text, so the excerpts have to be made from the archive.
        // That gives the comparison a source independent of what the index stores.
        return resultats_texte(*ouvrir_archive_wikipedia(etat_, fichier), q, lignes);
    }
    std::vector<std::string> chemins(const std::string& fichier, const std::string& texte) {
        std::vector<std::string> c;
        for (const auto& r : chercher_texte_zim(etat_, fichier, texte)) c.push_back(r.chemin);
        return c;
    }

    static inline test::DossierTemporaire* sources_ = nullptr;
    // Must stay declared before etat_, which is built from its path: members are initialized in
    // the order of declaration. Each test has its own fixture object and so starts with no archive
    // and no index.
    test::DossierTemporaire dossier_;
    EtatWikipedia etat_{dossier_.chemin()};
};

TEST_F(RechercheTexte, ToutesLesMotsPuisLUnDEux) {
    installer("cas.zim", "cas.zim");
    indexer("cas.zim");
    // All the words, potable as a prefix; Citerne holds eau only and stays out.
    const auto tous = chemins("cas.zim", "l’eau potable");
    // Checked first as a set, to name the expected articles without fixing their rank, then as a
    // list against the shell, which does fix the order.
    EXPECT_EQ(std::set<std::string>(tous.begin(), tous.end()),
              (std::set<std::string>{"L_eau", "Potabilite", "Filtre"}));
    EXPECT_EQ(tous, selon_sqlite3("cas.zim", R"("eau" AND "potable"*)"));
    // No article holds both: any of them.
    const auto un = chemins("cas.zim", "potable zzzabsent");
    // The second stage searches whole words only, so the expected expression has no star.
    EXPECT_EQ(un, selon_sqlite3("cas.zim", R"("potable" OR "zzzabsent")"));
    EXPECT_EQ(un.size(), 3u);
    // Each of these queries must have an article holding all its words. Otherwise the search would
    // go on to its second stage while the shell, asked only for the first, would answer nothing.
    for (const char* q : {"eau", "lac", "année chaque", "Lac numéro"})
        EXPECT_EQ(chemins("cas.zim", q),
                  selon_sqlite3("cas.zim", expression_match(mots_requete(q), FormeExpression::toutes)))
            << q;
    // "lac" reaches the limit of 25 results, the same as the LIMIT given to the shell.
    EXPECT_EQ(chemins("cas.zim", "lac").size(), 25u);
    // A query with no word of two characters gives an empty answer, not an error.
    EXPECT_TRUE(chemins("cas.zim", "l' a ; b ?").empty());
    EXPECT_TRUE(chemins("cas.zim", "zzzabsent").empty());

    const auto r = chercher_texte_zim(etat_, "cas.zim", "L’EAU potable");
    // The article is looked up by path because its rank is not what is checked here.
    const auto l = std::find_if(r.begin(), r.end(), [](const ResultatTexte& x) { return x.chemin == "L_eau"; });
    ASSERT_NE(l, r.end());
    // Fixes the JSON text to the byte: the order of the keys, the title with its typographic
    // apostrophe, and the excerpt ended at its last space.
    EXPECT_EQ(resultat_texte_json(*l).dump(),
              R"({"chemin":"L_eau","titre":"L’eau","extrait":"L’eau potable se conserve à l'abri de la…"})");
}

TEST_F(RechercheTexte, LesLigaturesSeTrouventSousLeursDeuxGraphies) {
    installer("ligatures.zim", "ligatures.zim");
    indexer("ligatures.zim");
    // Lists are compared whole, so an extra result fails too: "oeuf" must not bring Oeuvre. "le
    // cœ" reaches Coeur because the last word is a prefix, even when it ends on the ligature.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cas{
        {"coeur", {"Coeur"}},   {"cœur", {"Coeur"}},       {"CŒUR", {"Coeur"}},     {"le cœ", {"Coeur"}},
        {"oeuf", {"Oeuf"}},     {"Œuf poule", {"Oeuf"}},   {"oeuvre", {"Oeuvre"}},  {"œuvre", {"Oeuvre"}},
        {"soeur", {"Soeur"}},   {"aesope", {"Aesope"}},    {"Æsope", {"Aesope"}},   {"caecum", {"Caecum"}},
        {"strasse", {"Strasse"}}, {"Straße", {"Strasse"}}, {"œil", {"Oeil"}},       {"oeil", {"Oeil"}},
        {"poesie", {"Poesie"}}, {"poésie lyrique", {"Poesie"}}, {"sang", {"Coeur"}}, {"zzzabsent", {}},
    };
    for (const auto& [requete, attendu] : cas) EXPECT_EQ(chemins("ligatures.zim", requete), attendu) << requete;
    // The excerpt shows the article's own spelling (and ends at its last space).
    const auto r = chercher_texte_zim(etat_, "ligatures.zim", "coeur");
    // An ASSERT, because the next checks read r[0].
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].titre, "Cœur");
    EXPECT_EQ(r[0].extrait, "Le cœur pompe le…");
}

TEST_F(RechercheTexte, LesTextesGardesParLIndexDonnentLesExtraitsDeLArchive) {
    installer("doc.zim", "doc.zim");
    indexer("doc.zim");
    installer("cas.zim", "cas.zim");
    indexer("cas.zim");
    const std::vector<std::pair<std::string, std::string>> requetes{
        {"doc.zim", "list comprehension"}, {"doc.zim", "exception"},    {"doc.zim", "the"},
        {"doc.zim", "zzzabsent"},          {"doc.zim", "Python zzzabsent"}, {"doc.zim", "floating point"},
        {"doc.zim", "unicode"},            {"doc.zim", "sorting how"},  {"cas.zim", "lac"},
        {"cas.zim", "l’eau potable"},      {"cas.zim", "année chaque"}, {"cas.zim", "Lac numéro"}};
    std::size_t extraits = 0;
    // Run twice, on the intact indexes and again once they are damaged. Each pass compares
    // complete results, in order, with those made from the archive.
    const auto comparer = [&] {
        for (const auto& [fichier, q] : requetes) {
            const auto r = chercher_texte_zim(etat_, fichier, q);
            EXPECT_EQ(r, depuis_l_archive(fichier, q)) << fichier << " " << q;
            for (const auto& x : r) extraits += !x.extrait.empty();
        }
    };
    comparer();
    // Twelve queries of at most 25 results give 300 excerpts at the most. Asking for more than 100
    // proves that the equality above was not reached on empty lists.
    EXPECT_GT(extraits, 100u);
    // The pages share a dictionary; the few short articles of ligatures.zim have none.
    EXPECT_EQ(sqlite3_cli("doc.zim", "SELECT length(octets) > 50000 FROM dictionnaire"), "1\n");
    installer("ligatures.zim", "ligatures.zim");
    indexer("ligatures.zim");
    // The answer "0" shows a row that exists and holds an empty value; a missing row would print
    // nothing at all.
    EXPECT_EQ(sqlite3_cli("ligatures.zim", "SELECT length(octets) FROM dictionnaire"), "0\n");
    EXPECT_EQ(chercher_texte_zim(etat_, "ligatures.zim", "cœur"), depuis_l_archive("ligatures.zim", "cœur"));
    // A kept text that is missing, or no longer reads, is taken from the archive.
    const std::string effacer = "DELETE FROM contenus WHERE id % 3 = 0; UPDATE contenus SET texte = ";
    // The remainder of the id by three decides the fate of each kept text: 0 is deleted, 1 is
    // replaced by unreadable bytes, 2 stays intact. One answer can thus mix the three states and
    // must still equal the one from the archive.
    sqlite3_cli("doc.zim", effacer + "x'28b52ffd0058' WHERE id % 3 = 1");
    sqlite3_cli("cas.zim", effacer + "x'00' WHERE id % 3 = 1");
    comparer();
}

TEST_F(RechercheTexte, UnIndexQuiNEstPasCeluiDeLArchiveEstRefuse) {
    installer("cas.zim", "cas.zim");
    // The archive is installed but not indexed. An archive that is not there at all gives a
    // different message, with its name, checked next.
    EXPECT_EQ(message([&] { chercher_texte_zim(etat_, "cas.zim", "eau"); }), "index plein texte absent");
    EXPECT_EQ(message([&] { chercher_texte_zim(etat_, "autre.zim", "eau"); }), "archive Wikipédia absente : autre.zim");
    indexer("cas.zim");
    ASSERT_FALSE(chemins("cas.zim", "eau").empty());

    // Another archive under the same name: the old index's rows name entries of the first.
    installer("formes.zim", "cas.zim");
    EXPECT_EQ(message([&] { chercher_texte_zim(etat_, "cas.zim", "eau"); }), "index plein texte absent");
    // A fresh copy of the first archive makes the old index valid again: the refusal above did not
    // delete it, and recognizing it does not require the very file that was indexed.
    installer("cas.zim", "cas.zim");
    ASSERT_FALSE(chemins("cas.zim", "eau").empty());

    // A partial index is searched.
    sqlite3_cli("cas.zim", "DELETE FROM etat WHERE cle = 'termine'");
    // Confirms that removing this one key is enough for the index to be opened as partial; without
    // this check, the search below could be running on a complete one.
    ASSERT_TRUE(std::holds_alternative<IndexPartiel>(
        ouvrir_index_wikipedia(index_de("cas.zim"), *ouvrir_archive_wikipedia(etat_, "cas.zim"))));
    EXPECT_EQ(chemins("cas.zim", "potable").size(), 3u);

    // A row whose entry is a redirect ends the search.
    const auto archive = ouvrir_archive_wikipedia(etat_, "cas.zim");
    // The entry number of the redirect serves as the id in both tables, since an article's id in
    // the index is its entry in the archive.
    const auto renvoi = zim::chercher_entree_zim(*archive, 'C', "PARIS");
    ASSERT_TRUE(renvoi);
    const std::string id = std::to_string(*renvoi);
    // Both rows are needed because the search joins textes to articles. The word "zzzrenvoi" is
    // invented, so this row alone answers. Nothing is added to contenus, so its text has to be
    // sought in the archive, where a redirect has none.
    sqlite3_cli("cas.zim", "INSERT INTO articles VALUES (" + id +
                               ", 'PARIS', 'PARIS'); INSERT INTO textes(rowid, "
                               "titre, texte) VALUES (" +
                               id + ", 'zzzrenvoi', 'zzzrenvoi')");
    EXPECT_EQ(message([&] { chercher_texte_zim(etat_, "cas.zim", "zzzrenvoi"); }),
              "« PARIS » n'a pas de contenu propre");
}

// Measures recall: the share of the other engine's answers that ours also gives. Extra answers of
// ours do not lower it, and the order is ignored.
TEST_F(RechercheTexte, RappelFaceALIndexDeLibzim) {
    installer("doc.zim", "doc.zim");
    indexer("doc.zim");
    const std::vector<std::string> requetes{"list comprehension",
                                            "exception",
                                            "decorator",
                                            "unicode",
                                            "regular expression",
                                            "dictionary",
                                            "lambda",
                                            "module",
                                            "inheritance",
                                            "floating point",
                                            "string formatting",
                                            "iterator",
                                            "sorting",
                                            "logging",
                                            "argparse",
                                            "socket",
                                            "descriptor",
                                            "generator",
                                            "virtual environment",
                                            "enum"};
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before the script reads it.
    std::ofstream((dossier_ / "requetes.txt").string()) << joindre(requetes, "\n") << "\n";
    // Asks for 25 results, as many as our search returns. Error output is not merged here, since
    // each line of the answer is parsed as JSON.
    const auto s = test::lancer(test::programme_python() + " " +
                                test::guillemets((scripts / "chercher_libzim.py").string()) + " " +
                                test::guillemets((*sources_ / "doc.zim").string()) + " texte 25 < " +
                                test::guillemets((dossier_ / "requetes.txt").string()));
    ASSERT_EQ(s.code, 0) << s.texte;
    std::istringstream lignes(s.texte);
    double rappel_libzim = 0, rappel_kiwix = 0;
    std::string detail;
    for (std::string l; std::getline(lignes, l);) {
        const auto j = json::parse(l);
        const std::string q = j["requete"];
        // Paths are compared with the script's answer and titles with kiwix-search, whose output
        // is read as one title per line.
        std::set<std::string> nos_chemins, nos_titres;
        for (const auto& r : chercher_texte_zim(etat_, "doc.zim", q)) {
            nos_chemins.insert(r.chemin);
            nos_titres.insert(r.titre);
        }
        const auto chemins_libzim = j["chemins"].get<std::vector<std::string>>();
        std::size_t communs = 0;
        for (const auto& c : chemins_libzim) communs += nos_chemins.count(c);
        // If 15 of 25 paths are ours too, the recall is 0.6. A query to which libzim answers
        // nothing counts as 1, which also avoids a division by zero.
        const double r_libzim = chemins_libzim.empty() ? 1.0 : double(communs) / double(chemins_libzim.size());

        const auto k = test::lancer("/usr/bin/kiwix-search " + test::guillemets((*sources_ / "doc.zim").string()) +
                                    " " + test::guillemets(q) + " 2>/dev/null");
        ASSERT_EQ(k.code, 0) << q;
        std::istringstream flux(k.texte);
        std::size_t leurs = 0, trouves = 0;
        // Each line read counts in leurs, and in trouves if our search gave that title.
        for (std::string t; std::getline(flux, t); ++leurs) trouves += nos_titres.count(t);
        const double r_kiwix = leurs == 0 ? 1.0 : double(trouves) / double(leurs);
        // Each query weighs the same, one twentieth here, however many results it has.
        rappel_libzim += r_libzim / double(requetes.size());
        rappel_kiwix += r_kiwix / double(requetes.size());
        detail += q + ": " + std::to_string(r_libzim) + " " + std::to_string(r_kiwix) + "\n";
    }
    std::cout << "rappel moyen: libzim " << rappel_libzim << ", kiwix-search " << rappel_kiwix << "\n";
    // libzim stems English words (sorting finds sorted and sorts) where our
    // index matches the words as written, the last as a prefix: what it
    // finds beyond that is its stemming.
    EXPECT_GE(rappel_libzim, 0.6) << detail;
    EXPECT_GE(rappel_kiwix, 0.6) << detail;
}

}  // namespace
}  // namespace tarvik::wikipedia
