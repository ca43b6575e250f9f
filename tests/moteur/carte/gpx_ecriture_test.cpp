/*
 * Checks GPX writing from the smallest piece to the whole file. The first tests call the
 * formatting functions directly: numbers, slugs, escaping, descriptions, then one block per
 * geometry. The export tests run the full path from stored elements and chosen ids to a named file
 * in a temporary folder, including refusals and writes cut short by a file-size limit. The last
 * tests hand the result to xmllint, ogrinfo and gpsbabel, which must be installed, and to the GPX
 * import, so the output is judged by readers other than the writer.
 */
#include "moteur/carte/gpx_ecriture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sstream>

#include "moteur/commun/csv.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/carte/gpx_lecture.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::carte {
namespace {

using foyer::ElementCarte;

// The kind stays "point" even when a test passes a line or a polygon, so those tests show that the
// choice between waypoint and track follows the geometry's type. Absent infos stay nullopt, which
// is distinct from an empty or blank text.
ElementCarte element_gpx(std::int64_t id, std::string nom, std::string geometrie, std::string notes = {},
                         std::optional<std::string> infos = std::nullopt) {
    ElementCarte e;
    e.id = id;
    e.genre = "point";
    e.nom = std::move(nom);
    e.geometrie = std::move(geometrie);
    e.notes = std::move(notes);
    e.infos = std::move(infos);
    return e;
}

// Copies the file's bytes unchanged into a string, so an equality check also covers line ends and
// the final newline.
std::string contenu_gpx(const fs::path& chemin) {
    const auto o = lire_fichier(chemin);
    return {o.begin(), o.end()};
}

// Opening shared by the expected files; each expected text adds its blocks and the closing tag. A
// change to the header the writer produces has to be made here too.
const std::string entete_gpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"Tarvik\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";

TEST(GpxEcriture, NumbersAreTheShortestRoundTripWithoutExponent) {
    struct Cas {
        double valeur;
        const char* texte;
    };
    // 1e-7 and 1e21 are values that shortest formatting would normally give with an exponent,
    // which GPX's decimal type does not allow. -179.99999999999997 needs all 17 digits to read
    // back to the same double, while 0.1 must not grow a tail of digits.
    const Cas cas[] = {
        {2.0, "2"},          {0.1, "0.1"},           {-0.5, "-0.5"},
        {1e-7, "0.0000001"}, {48.85, "48.85"},       {-179.99999999999997, "-179.99999999999997"},
        {1e21, "1000000000000000000000"},            {123456.789, "123456.789"},
    };
    for (const auto& c : cas) EXPECT_EQ(nombre_gpx(c.valeur), c.texte) << c.texte;
    // The extremes still read back to the same value.
    for (const double v : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::min()}) {
        // Written without an exponent, these values run to hundreds of digits: the largest double
        // has 309 before the point, and the smallest starts with over 300 zeros after it. Reading
        // the text back is therefore the check, not a literal.
        const auto t = nombre_gpx(v);
        EXPECT_EQ(t.find_first_of("eE"), std::string::npos) << t;
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
    }
}

TEST(GpxEcriture, SlugsKeepLettersAndNumbersOfEveryScript) {
    struct Cas {
        const char* nom;
        const char* slug;
    };
    // A run of separators folds into one hyphen and none is left at either end: "  --Abri__Sud--
    // " gives "Abri-Sud". The circled digit counts as a number and stays, while the degree and
    // numero signs separate. "x/../y" gives "x-y", so neither a slash nor a dot reaches the file
    // name. The literal with invalid bytes is split before its b because b is a hexadecimal digit
    // and would be read as part of the \xfe escape.
    const Cas cas[] = {
        {"Point d'eau n°2", "Point-d-eau-n-2"},
        {"***", ""},
        {"", ""},
        {"  --Abri__Sud--  ", "Abri-Sud"},
        {"Зона сбора №1", "Зона-сбора-1"},
        {"東京 タワー", "東京-タワー"},
        {"Café ① Œuvre", "Café-①-Œuvre"},
        {"a\xff\xfe" "b", "a-b"},  // invalid bytes are separators
        {"x/../y", "x-y"},
    };
    for (const auto& c : cas) EXPECT_EQ(slug_gpx(c.nom), c.slug) << c.nom;
}

TEST(GpxEcriture, EscapingLeavesTheApostrophe) {
    // The input already holds "&amp;" and must come out as "&amp;amp;": it is plain text, not
    // markup. The ampersands that escaping adds must not be escaped in turn, or "<" would end as
    // "&amp;lt;".
    EXPECT_EQ(echapper_xml("A & B <c> \"d\" l'e &amp;"), "A &amp; B &lt;c&gt; &quot;d&quot; l'e &amp;amp;");
}

TEST(GpxEcriture, DescriptionsTakeLabelsAttributesThenNotes) {
    struct Cas {
        std::optional<std::string> infos;
        std::string notes;
        const char* description;
    };
    // Parts are joined by " | " and attributes by ", ". Infos that do not parse, or that parse to
    // something other than an object, are passed over and the notes still come out. Labelled
    // values and notes are trimmed, no-break spaces included, but attributes keep their spaces: "
    // x " after "État : ok" gives two spaces before the x, one from the separator and one from the
    // attribute.
    const Cas cas[] = {
        {R"({"gravite":"élevée","attributs":["eau potable","","abri"]})", "Accès par le nord",
         "Gravité : élevée | eau potable, abri | Accès par le nord"},
        // Label order, not key order; trimmed; blank and non-text values left out.
        {R"({"contact":" 06 12 ","etat":"ouvert","acces":"  ","quantite":12,"horaires":"\u00a08h-20h\n",)"
         R"("fiabilite":"sûre","attributs":"abri"})",
         "", "État : ouvert | Fiabilité : sûre | Horaires : 8h-20h | Contact : 06 12"},
        {R"({"attributs":["", 3, null]})", "  ", ""},
        {R"({"etat":"<fermé> & \"gardé\""})", "", "État : &lt;fermé&gt; &amp; &quot;gardé&quot;"},
        {"pas du JSON", " à pied ", "à pied"},
        {R"(["etat","ouvert"])", "notes", "notes"},
        {"   ", "", ""},
        {std::nullopt, "Rue d'Arc", "Rue d'Arc"},
        {R"({"etat":"ok","attributs":[" x "]})", "", "État : ok |  x "},
    };
    // The geometry is an object without a type, which has no use as a GPX block: the description
    // has to come out without it.
    for (const auto& c : cas)
        EXPECT_EQ(description_gpx(element_gpx(1, "n", "{}", c.notes, c.infos)), c.description) << c.infos.value_or("∅");
}

TEST(GpxEcriture, GeometriesBecomeWaypointsOrTracksWithOneSegmentPerRing) {
    struct Cas {
        std::string geometrie;
        bool point;
        std::string texte;
    };
    // An element without infos or notes still gets an empty desc tag, so the tracks below share
    // this opening.
    const std::string tete = "  <trk>\n    <name>N</name>\n    <desc></desc>\n";
    // Stored positions are [longitude, latitude], while the tags give the latitude first:
    // [2.35,48.85] becomes lat="48.85" lon="2.35". A track point closes on itself unless it has an
    // elevation or a time. An empty line still gives an empty segment, and a polygon without rings
    // gives a track without segments.
    const Cas cas[] = {
        {R"({"type":"Point","coordinates":[2.35,48.85]})", true,
         "  <wpt lat=\"48.85\" lon=\"2.35\">\n    <name>N</name>\n    <desc></desc>\n  </wpt>\n"},
        {R"({"type":"Point","coordinates":[2,48,151.5]})", true,
         "  <wpt lat=\"48\" lon=\"2\">\n    <ele>151.5</ele>\n    <name>N</name>\n    <desc></desc>\n  </wpt>\n"},
        // The schema's order: ele, then time, before the name; a text that is no time is left out.
        {R"({"type":"Point","coordinates":[2,48,-3],"temps":"2024-05-01T10:00:00.5+02:00"})", true,
         "  <wpt lat=\"48\" lon=\"2\">\n    <ele>-3</ele>\n    <time>2024-05-01T10:00:00.5+02:00</time>\n"
         "    <name>N</name>\n    <desc></desc>\n  </wpt>\n"},
        {R"({"type":"Point","coordinates":[2,48],"temps":"<hier>"})", true,
         "  <wpt lat=\"48\" lon=\"2\">\n    <name>N</name>\n    <desc></desc>\n  </wpt>\n"},
        {R"({"type":"LineString","coordinates":[[1,2,10],[3,4]],"temps":[null,"2024-05-01T10:00:00Z"]})", false,
         tete + "    <trkseg>\n      <trkpt lat=\"2\" lon=\"1\">\n        <ele>10</ele>\n      </trkpt>\n"
                "      <trkpt lat=\"4\" lon=\"3\">\n        <time>2024-05-01T10:00:00Z</time>\n      </trkpt>\n"
                "    </trkseg>\n  </trk>\n"},
        {R"({"type":"LineString","coordinates":[[1,2],[3.5,4.25]]})", false,
         tete + "    <trkseg>\n      <trkpt lat=\"2\" lon=\"1\"/>\n      <trkpt lat=\"4.25\" lon=\"3.5\"/>\n"
                "    </trkseg>\n  </trk>\n"},
        // Outer ring then hole, each closed, in stored order.
        {R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[1,1]]]})", false,
         tete + "    <trkseg>\n      <trkpt lat=\"0\" lon=\"0\"/>\n      <trkpt lat=\"0\" lon=\"4\"/>\n"
                "      <trkpt lat=\"4\" lon=\"4\"/>\n      <trkpt lat=\"0\" lon=\"0\"/>\n    </trkseg>\n"
                "    <trkseg>\n      <trkpt lat=\"1\" lon=\"1\"/>\n      <trkpt lat=\"1\" lon=\"2\"/>\n"
                "      <trkpt lat=\"1\" lon=\"1\"/>\n    </trkseg>\n  </trk>\n"},
        {R"({"type":"MultiLineString","coordinates":[[[1,2]],[]]})", false,
         tete + "    <trkseg>\n      <trkpt lat=\"2\" lon=\"1\"/>\n    </trkseg>\n    <trkseg>\n    </trkseg>\n  </trk>\n"},
        // Every ring of every polygon; a member that is not an array is passed over.
        {R"({"type":"MultiPolygon","coordinates":[[[[1,2]],[[3,4]]],7,[[[5,6]]]]})", false,
         tete + "    <trkseg>\n      <trkpt lat=\"2\" lon=\"1\"/>\n    </trkseg>\n"
                "    <trkseg>\n      <trkpt lat=\"4\" lon=\"3\"/>\n    </trkseg>\n"
                "    <trkseg>\n      <trkpt lat=\"6\" lon=\"5\"/>\n    </trkseg>\n  </trk>\n"},
        {R"({"type":"Polygon","coordinates":[]})", false, tete + "  </trk>\n"},
    };
    for (const auto& c : cas) {
        // The flag tells waypoints from tracks without parsing the text again. GPX 1.1 wants the
        // waypoints ahead of the tracks, whatever order the elements are stored in.
        const auto bloc = bloc_element_gpx(element_gpx(1, "N", c.geometrie));
        EXPECT_EQ(bloc.point, c.point) << c.geometrie;
        EXPECT_EQ(bloc.texte, c.texte) << c.geometrie;
    }
}

TEST(GpxEcriture, UnusableGeometriesAreRefusedWithTheirSentence) {
    struct Cas {
        std::string geometrie;
        const char* erreur;
    };
    // The sentence shows how far the reading went: the JSON itself, then an object, its type, its
    // list of rings or polygons, and last each position. Types are matched with their exact case,
    // so "point" is refused, and a longitude given as the text "2" counts as missing. The name
    // appears as A&B, unescaped, because a refusal is plain text and not XML.
    const Cas cas[] = {
        {R"({"type":"MultiPoint","coordinates":[[1,2]]})", "géométrie non prise en charge pour « A&B » : MultiPoint"},
        {R"({"type":"GeometryCollection","geometries":[]})",
         "géométrie non prise en charge pour « A&B » : GeometryCollection"},
        {R"({"type":"point","coordinates":[1,2]})", "géométrie non prise en charge pour « A&B » : point"},
        {R"({"type":4,"coordinates":[1,2]})", "géométrie non prise en charge pour « A&B » : 4"},
        {R"({"coordinates":[1,2]})", "géométrie non prise en charge pour « A&B » : type absent"},
        {"[1,2]", "géométrie non prise en charge pour « A&B » : pas un objet"},
        {"{\"type\":\"Point\"", "géométrie illisible pour « A&B »"},
        {"", "géométrie illisible pour « A&B »"},
        {R"({"type":"Point"})", "longitude manquante"},
        {R"({"type":"Point","coordinates":["2",48]})", "longitude manquante"},
        {R"({"type":"Point","coordinates":[2]})", "latitude manquante"},
        {R"({"type":"Point","coordinates":[2,null]})", "latitude manquante"},
        {R"({"type":"LineString"})", "segment invalide"},
        {R"({"type":"LineString","coordinates":[[1,2],[3]]})", "latitude manquante"},
        {R"({"type":"MultiLineString","coordinates":[[[1,2]],5]})", "segment invalide"},
        {R"({"type":"Polygon","coordinates":{}})", "anneaux manquants"},
        {R"({"type":"MultiLineString"})", "anneaux manquants"},
        {R"({"type":"MultiPolygon","coordinates":"x"})", "polygones manquants"},
        {R"({"type":"MultiPolygon","coordinates":[[5]]})", "segment invalide"},
    };
    for (const auto& c : cas) {
        try {
            bloc_element_gpx(element_gpx(1, "A&B", c.geometrie));
            // Reached only when nothing was thrown. Without it, a geometry accepted by mistake
            // would pass the test unnoticed.
            ADD_FAILURE() << "accepted: " << c.geometrie;
        } catch (const Erreur& e) {
            EXPECT_EQ(e.texte(Langue::francais), c.erreur) << c.geometrie;
        }
    }
    // A stored name quoted in a refusal stays one line of valid UTF-8.
    try {
        // The line break and the invalid byte 0xff each become U+FFFD, while the letters around
        // them stay.
        bloc_element_gpx(element_gpx(1, "Ligne\nDeux\xff", "{\"type\":\"Point\""));
        ADD_FAILURE();
    } catch (const Erreur& e) {
        EXPECT_EQ(e.texte(Langue::francais), "géométrie illisible pour « Ligne\uFFFDDeux\uFFFD »");
    }
}

// googletest builds a new fixture for each test, so each starts with its own temporary folder and
// no export left by another.
class ExportGpx : public ::testing::Test {
protected:
    // Gives the path without creating the folder, which lets a test see whether a refused export
    // made it.
    fs::path exports() const { return dossier / "racine/exports"; }
    // Lists the provisional files as well, so a leftover shows up in the comparisons. The names
    // are sorted because directory iteration has no set order, and a missing folder gives an empty
    // list where the iterator would throw.
    std::vector<std::string> fichiers() const {
        std::vector<std::string> noms;
        if (fs::exists(exports()))
            for (const auto& f : fs::directory_iterator(exports())) noms.push_back(f.path().filename().string());
        std::sort(noms.begin(), noms.end());
        return noms;
    }
    test::DossierTemporaire dossier;
    const std::string point = R"({"type":"Point","coordinates":[2.35,48.85]})";
};

// Each selection's whole file, byte for byte, or its refusal in both languages.
TEST_F(ExportGpx, EdgeCasesGiveTheExpectedFileByteForByte) {
    const std::vector<ElementCarte> base = {
        element_gpx(3, "Point d'eau n°2", point, "Accès par le nord",
                    R"({"gravite":"élevée","attributs":["eau potable","","abri"]})"),
        element_gpx(4, "Chemin", R"({"type":"LineString","coordinates":[[2,48],[2.1,48.1]]})"),
        element_gpx(5, "***", R"({"type":"Point","coordinates":[2,48]})"),
        element_gpx(6, "Abri \"Sud\" & <l'Est>", R"({"type":"Point","coordinates":[-0.5,0.1]})"),
        element_gpx(7, "Mare", R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[1,1]]]})"),
        element_gpx(8, "Nuage", R"({"type":"MultiPoint","coordinates":[[1,2]]})"),
    };
    // Longer than the export that replaces it: if the new text were written over the old one
    // without cutting it, the tail of x would remain and the byte comparison would fail.
    const std::string ancien = "ancien export, plus long que le nouveau et sur plusieurs lignes\n" + std::string(900, 'x');
    dossier.ecrire("racine/exports/Chemin-et-1-autres.gpx", ancien);
    // Takes the latitude first, the reverse of a stored position. The name and description go in
    // as they are, so callers pass them already escaped.
    const auto point_bloc = [](const char* lat, const char* lon, const char* nom, const char* desc) {
        return std::string("  <wpt lat=\"") + lat + "\" lon=\"" + lon + "\">\n    <name>" + nom + "</name>\n    <desc>" +
               desc + "</desc>\n  </wpt>\n";
    };
    // A refused case must fill anglais, since it is compared with the English text; a case that
    // gives a file leaves it null and it is not read.
    struct Cas {
        std::vector<std::int64_t> ids;
        const char* fichier;  // nullptr: refused
        std::string texte;    // the file, or the French refusal
        const char* anglais = nullptr;
    };
    // In {5, 99} the unknown id is skipped because 5 is found, and "***" has an empty slug, so the
    // file is called element.gpx. In {5, 4, 5} the first element in stored order, Chemin, names
    // the file, and the other is counted because its slug is empty; two usable slugs are joined
    // instead, as in Longue-et-Autre.gpx further down. The fourth case is read again by its index
    // after the loop, so new cases belong after it.
    const Cas cas[] = {
        {{3}, "Point-d-eau-n-2.gpx",
         entete_gpx +
             point_bloc("48.85", "2.35", "Point d'eau n°2", "Gravité : élevée | eau potable, abri | Accès par le nord") +
             "</gpx>\n"},
        {{5, 99}, "element.gpx", entete_gpx + point_bloc("48", "2", "***", "") + "</gpx>\n"},
        {{6}, "Abri-Sud-l-Est.gpx",
         entete_gpx + point_bloc("0.1", "-0.5", "Abri &quot;Sud&quot; &amp; &lt;l'Est&gt;", "") + "</gpx>\n"},
        // A line first and a point second: the waypoint comes first. Database
        // order, not the order asked; a repeated id counts once.
        {{5, 4, 5}, "Chemin-et-1-autres.gpx",
         entete_gpx + point_bloc("48", "2", "***", "") +
             "  <trk>\n    <name>Chemin</name>\n    <desc></desc>\n    <trkseg>\n"
             "      <trkpt lat=\"48\" lon=\"2\"/>\n      <trkpt lat=\"48.1\" lon=\"2.1\"/>\n"
             "    </trkseg>\n  </trk>\n</gpx>\n"},
        // An outer ring and one hole: one track, two segments, stored order.
        {{7}, "Mare.gpx",
         entete_gpx +
             "  <trk>\n    <name>Mare</name>\n    <desc></desc>\n"
             "    <trkseg>\n      <trkpt lat=\"0\" lon=\"0\"/>\n      <trkpt lat=\"0\" lon=\"4\"/>\n"
             "      <trkpt lat=\"4\" lon=\"4\"/>\n      <trkpt lat=\"0\" lon=\"0\"/>\n    </trkseg>\n"
             "    <trkseg>\n      <trkpt lat=\"1\" lon=\"1\"/>\n      <trkpt lat=\"1\" lon=\"2\"/>\n"
             "      <trkpt lat=\"1\" lon=\"1\"/>\n    </trkseg>\n  </trk>\n</gpx>\n"},
        {{3, 8}, nullptr, "géométrie non prise en charge pour « Nuage » : MultiPoint",
         "géométrie non prise en charge pour « Nuage » : MultiPoint"},
        {{41, 42}, nullptr, "Aucun élément à exporter.", "Nothing to export."},
        {{}, nullptr, "Aucun élément à exporter.", "Nothing to export."},
    };
    for (const auto& c : cas) {
        if (!c.fichier) {
            try {
                exporter_gpx(base, c.ids, exports());
                ADD_FAILURE() << c.texte;
            } catch (const Erreur& e) {
                EXPECT_EQ(e.texte(Langue::francais), c.texte);
                EXPECT_EQ(e.texte(Langue::anglais), c.anglais);
            }
            continue;
        }
        const auto chemin = exporter_gpx(base, c.ids, exports());
        EXPECT_EQ(chemin, exports() / c.fichier);
        EXPECT_EQ(contenu_gpx(chemin), c.texte) << c.fichier;
        // xmllint without a schema checks that the file is well-formed XML; the byte comparison
        // above covers its content.
        EXPECT_EQ(test::lancer("xmllint --noout " + test::guillemets(chemin.string())).code, 0) << c.fichier;
    }
    // The refusals wrote nothing: the two-element file replaced the earlier one.
    EXPECT_EQ(fichiers(), (std::vector<std::string>{"Abri-Sud-l-Est.gpx", "Chemin-et-1-autres.gpx", "Mare.gpx",
                                                    "Point-d-eau-n-2.gpx", "element.gpx"}));
    // Read again once the later cases have run, to show that neither the other exports nor the
    // refusals touched this file.
    EXPECT_EQ(contenu_gpx(exports() / "Chemin-et-1-autres.gpx"), cas[3].texte);
    // The export is readable and writable by its owner alone, mode 0600. The mask drops the file
    // type and leaves the permission bits.
    EXPECT_EQ(fs::status(exports() / "element.gpx").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExportGpx, RefusalsWriteNothingAndKeepTheEarlierFile) {
    const std::vector<ElementCarte> base = {
        element_gpx(1, "Bon", point),
        element_gpx(2, "Nuage", R"({"type":"MultiPoint","coordinates":[[1,2]]})"),
    };
    // No folder is made for a refused export.
    EXPECT_THROW(exporter_gpx(base, {7, 9}, exports()), Erreur);
    // Here the id is found but its geometry is refused. The folder is still absent afterwards, so
    // the content has to be built before anything is created on disk.
    EXPECT_THROW(exporter_gpx(base, {2}, exports()), Erreur);
    EXPECT_FALSE(fs::exists(exports()));

    const auto ancien = dossier.ecrire("racine/exports/mes-elements.gpx", "ancien");
    // Element 1 could be exported by itself, but one refused element refuses the whole selection:
    // no partial file is written.
    EXPECT_THROW(exporter_gpx(base, {1, 2}, exports()), Erreur);
    EXPECT_EQ(contenu_gpx(ancien), "ancien");
    EXPECT_EQ(fichiers(), std::vector<std::string>{"mes-elements.gpx"});
}

// The file-size limit makes the kernel refuse the write half-way, as a full
// disk would; SIGXFSZ is ignored so the refusal reaches the writer as EFBIG.
class LimiteTailleGpx {
public:
    // The signal is ignored before the limit drops, so no write can meet the new limit while
    // SIGXFSZ still ends the process. The limit applies to the whole process, test output sent to
    // a file included, so the object should live no longer than the write under test.
    explicit LimiteTailleGpx(rlim_t octets) {
        ::getrlimit(RLIMIT_FSIZE, &avant_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the current limits and lowers the soft one alone. An unprivileged process
        // cannot raise its hard limit again, so lowering that would make the destructor's restore
        // fail.
        rlimit r = avant_;
        r.rlim_cur = octets;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    // Undoes the constructor in reverse: the limit goes back up first, then the former signal
    // handling returns.
    ~LimiteTailleGpx() {
        ::setrlimit(RLIMIT_FSIZE, &avant_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit avant_{};
    void (*signal_)(int) = nullptr;
};

TEST_F(ExportGpx, AWriteFailingHalfWayLeavesTheEarlierFileWhole) {
    std::vector<ElementCarte> base;
    std::string trace = R"({"type":"LineString","coordinates":[)";
    // Each position becomes a track point line of 46 bytes, so 2000 of them make about 92,000
    // bytes, far past the 4096 allowed below. The write therefore fails after it has begun, not at
    // its first byte.
    for (int i = 0; i < 2000; ++i) trace += (i ? "," : "") + std::string("[2.123456,48.654321]");
    base.push_back(element_gpx(1, "Longue", trace + "]}"));
    base.push_back(element_gpx(2, "Autre", point));
    const std::string ancien(3000, 'a');
    dossier.ecrire("racine/exports/Longue-et-Autre.gpx", ancien);
    {
        // The inner block ends the limit before the checks and the second export, which need
        // normal writes.
        LimiteTailleGpx limite(4096);
        try {
            exporter_gpx(base, {1, 2}, exports());
            ADD_FAILURE() << "the write went through";
        } catch (const Erreur& e) {
            // The message names the provisional file, so the write that failed was not on the
            // earlier export.
            EXPECT_NE(std::string(e.what()).find("Longue-et-Autre.gpx.provisoire"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(contenu_gpx(exports() / "Longue-et-Autre.gpx"), ancien);
    // After an error the process is still running, so the provisional file must be gone too,
    // unlike after the kill in the next test.
    EXPECT_EQ(fichiers(), std::vector<std::string>{"Longue-et-Autre.gpx"});

    // Once the disk takes it again, the export goes through.
    exporter_gpx(base, {1, 2}, exports());
    EXPECT_GT(fs::file_size(exports() / "Longue-et-Autre.gpx"), 4096u);
}

TEST_F(ExportGpx, AKilledExportLeavesTheEarlierFileAndTheNextOneSweepsItsLeftover) {
    std::string trace = R"({"type":"LineString","coordinates":[)";
    for (int i = 0; i < 2000; ++i) trace += (i ? "," : "") + std::string("[2.5,48.5]");
    const std::vector<ElementCarte> base = {element_gpx(1, "Tracé", trace + "]}")};
    dossier.ecrire("racine/exports/Tracé.gpx", "ancien");
    // The signal has to end a process in mid-write, so the export runs in a child; in the test's
    // own process it would end the whole run.
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // SIGXFSZ's default action ends the process in the middle of its write.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit r{};
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &r);
        // The child must not return into googletest: it would run the remaining tests a second
        // time, and the fixture's destructor would act on the folder the parent still checks.
        // Exceptions are swallowed and _exit leaves without destructors or a second flush of
        // inherited buffers. An export that was not killed thus exits normally, which the parent
        // reports as a failure.
        try {
            exporter_gpx(base, {1}, exports());
        } catch (...) {
        }
        ::_exit(0);
    }
    int statut = 0;
    // Waiting makes sure the child has ended before its files are examined.
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFSIGNALED(statut)) << statut;
    EXPECT_EQ(WTERMSIG(statut), SIGXFSZ);
    EXPECT_EQ(contenu_gpx(exports() / "Tracé.gpx"), "ancien");
    // A killed process cleans nothing up, so its provisional file stays beside the untouched
    // export.
    EXPECT_EQ(fichiers(), (std::vector<std::string>{"Tracé.gpx", "Tracé.gpx.provisoire"}));

    // The next export has a different name, Autre.gpx, and still removes the leftover of
    // Tracé.gpx: the sweep is not tied to the file being written.
    exporter_gpx({element_gpx(4, "Autre", point)}, {4}, exports());
    EXPECT_EQ(fichiers(), (std::vector<std::string>{"Autre.gpx", "Tracé.gpx"}));
    EXPECT_EQ(contenu_gpx(exports() / "Tracé.gpx"), "ancien");
}

// What another tool read of a file: one entry per waypoint or track, its
// segments holding [longitude, latitude] pairs.
struct ObjetLu {
    std::string couche;  // "waypoints" or "tracks"
    std::string nom;
    std::string description;
    // A waypoint is held as one segment of one position, so both layers go through the same
    // comparison.
    std::vector<std::vector<foyer::Position>> segments;
};

// Reads well-known text such as "2 48,2.5 48.5", where the longitude comes first as in a stored
// position. Two numbers are taken from each part, so a third would be left unread.
std::vector<foyer::Position> positions_wkt(const std::string& texte) {
    std::vector<foyer::Position> points;
    std::istringstream flux(texte);
    std::string paire;
    while (std::getline(flux, paire, ',')) {
        std::istringstream p(paire);
        foyer::Position pos{};
        p >> pos[0] >> pos[1];
        points.push_back(pos);
    }
    return points;
}

// The features of `ogrinfo -q -al` on the GPX driver's waypoints and tracks layers.
std::vector<ObjetLu> lire_ogrinfo(const fs::path& fichier) {
    const auto sortie = test::lancer("ogrinfo -q -al " + test::guillemets(fichier.string()) + " waypoints tracks");
    // EXPECT and not ASSERT, because googletest's ASSERT macros work only in functions returning
    // void. After a failure the caller's count check stops the test.
    EXPECT_EQ(sortie.code, 0) << "ogrinfo (gdal-bin) missing or failing: run scripts/installer";
    std::vector<ObjetLu> objets;
    std::istringstream flux(sortie.texte);
    std::string ligne;
    const std::regex entite(R"(^OGRFeature\((\w+)\):\d+$)");
    std::smatch m;
    while (std::getline(flux, ligne)) {
        // A line such as "OGRFeature(waypoints):0" opens an object, and the lines after it fill
        // that one. The emptiness checks below keep back() from being called before the first
        // feature.
        if (std::regex_match(ligne, m, entite)) {
            objets.push_back({m[1].str(), "", "", {}});
        } else if (!objets.empty() && ligne.starts_with("  name (String) = ")) {
            // The prefix, from its two leading spaces to the space after the equals sign, is 18
            // characters long, and the one for desc is the same length.
            objets.back().nom = ligne.substr(18);
        } else if (!objets.empty() && ligne.starts_with("  desc (String) = ")) {
            objets.back().description = ligne.substr(18);
        } else if (!objets.empty() && ligne.starts_with("  POINT (")) {
            // Skips the 9 characters of the prefix and drops the closing parenthesis, hence the
            // length less 10.
            objets.back().segments.push_back(positions_wkt(ligne.substr(9, ligne.size() - 10)));
        } else if (!objets.empty() && ligne.starts_with("  MULTILINESTRING ((")) {
            // Skips the 20 characters up to the double parenthesis and drops the two that close
            // it.
            const std::string corps = ligne.substr(20, ligne.size() - 22);
            std::size_t debut = 0;
            for (;;) {
                // In "0 0,4 0),(1 1,2 1" the separator is found at 7, so the first segment is "0
                // 0,4 0" and the next starts at 10. For the last segment fin is npos; the length
                // is then larger than what remains, and substr stops at the end of the text.
                const auto fin = corps.find("),(", debut);
                objets.back().segments.push_back(positions_wkt(corps.substr(debut, fin - debut)));
                if (fin == std::string::npos) break;
                debut = fin + 3;
            }
        }
    }
    return objets;
}

void comparer_positions(const std::vector<std::vector<foyer::Position>>& lus,
                        const std::vector<std::vector<foyer::Position>>& attendus, double tolerance,
                        const std::string& quoi) {
    // The size checks stop this function before an index can run past the shorter list. They
    // return from here only, so the calling test goes on.
    ASSERT_EQ(lus.size(), attendus.size()) << quoi;
    for (std::size_t s = 0; s < lus.size(); ++s) {
        ASSERT_EQ(lus[s].size(), attendus[s].size()) << quoi << " segment " << s;
        for (std::size_t i = 0; i < lus[s].size(); ++i) {
            EXPECT_NEAR(lus[s][i][0], attendus[s][i][0], tolerance) << quoi << " " << s << "/" << i;
            EXPECT_NEAR(lus[s][i][1], attendus[s][i][1], tolerance) << quoi << " " << s << "/" << i;
        }
    }
}

TEST_F(ExportGpx, OtherToolsReadTheSameNamesDescriptionsAndCoordinates) {
    // The names carry quotes, angle brackets, an ampersand and a comma, which must survive both
    // the XML and the CSV read below. The longitude 2.0000001 shows lost decimals under the tight
    // tolerance used for ogrinfo.
    const std::vector<ElementCarte> base = {
        element_gpx(1, "Chemin de l'étang", R"({"type":"LineString","coordinates":[[2,48],[2.0000001,48.1],[-0.5,47]]})",
                    "par la digue"),
        element_gpx(2, "Source « Nord » & <puits> \"A\"", R"({"type":"Point","coordinates":[2.35,48.85,35]})",
                    "Accès par le nord", R"({"gravite":"élevée","attributs":["eau potable","","abri"]})"),
        element_gpx(3, "Zone inondable", R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,0]],[[1,1],[2,1],[1,1]]]})",
                    "crue de 1910"),
        element_gpx(4, "Abri, Sud", R"({"type":"Point","coordinates":[-1.5,-47.25]})", "", R"({"etat":"ouvert"})"),
        element_gpx(5, "Îles", R"({"type":"MultiPolygon","coordinates":[[[[10,10],[11,10],[10,10]]],[[[20,20],[21,20],[20,20]]]]})",
                    "deux îles"),
    };
    // In file order, not id order: elements 2 and 4 as waypoints, then 1, 3 and 5 as tracks. The
    // loops below rely on the waypoints being the first two entries.
    const std::vector<ObjetLu> attendus = {
        {"waypoints", "Source « Nord » & <puits> \"A\"", "Gravité : élevée | eau potable, abri | Accès par le nord",
         {{{2.35, 48.85}}}},
        {"waypoints", "Abri, Sud", "État : ouvert", {{{-1.5, -47.25}}}},
        {"tracks", "Chemin de l'étang", "par la digue", {{{2, 48}, {2.0000001, 48.1}, {-0.5, 47}}}},
        {"tracks", "Zone inondable", "crue de 1910", {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{1, 1}, {2, 1}, {1, 1}}}},
        {"tracks", "Îles", "deux îles", {{{10, 10}, {11, 10}, {10, 10}}, {{20, 20}, {21, 20}, {20, 20}}}},
    };
    const auto chemin = exporter_gpx(base, {1, 2, 3, 4, 5}, exports());
    const std::string fichier = test::guillemets(chemin.string());
    EXPECT_EQ(test::lancer("xmllint --noout " + fichier).code, 0) << "xmllint (libxml2-utils) refused or missing";

    // GDAL's GPX driver.
    const auto ogr = lire_ogrinfo(chemin);
    ASSERT_EQ(ogr.size(), attendus.size());
    for (std::size_t i = 0; i < ogr.size(); ++i) {
        EXPECT_EQ(ogr[i].couche, attendus[i].couche) << i;
        EXPECT_EQ(ogr[i].nom, attendus[i].nom) << i;
        EXPECT_EQ(ogr[i].description, attendus[i].description) << i;
        comparer_positions(ogr[i].segments, attendus[i].segments, 1e-12, attendus[i].nom);
    }

    // gpsbabel: waypoints with their names and descriptions, then every track point in order.
    const auto points = test::lancer("gpsbabel -i gpx -f " + fichier + " -o unicsv -F -");
    ASSERT_EQ(points.code, 0) << "gpsbabel missing or failing: run scripts/installer";
    const auto lignes = lire_csv(points.texte);
    // The heading and two waypoints. The rows are indexed right after, so a different count has to
    // stop the test here.
    ASSERT_EQ(lignes.size(), 3u) << points.texte;
    // The spring's elevation, its position's third number, read as an elevation.
    EXPECT_EQ(lignes[0], (std::vector<std::string>{"No", "Latitude", "Longitude", "Name", "Altitude", "Description"}));
    EXPECT_EQ(lignes[1][4], "35.0");
    EXPECT_EQ(lignes[2][4], "");
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(lignes[i + 1].size(), 6u);
        EXPECT_EQ(lignes[i + 1][3], attendus[i].nom);
        EXPECT_EQ(lignes[i + 1][5], attendus[i].description);
        // The CSV gives the latitude in column 1 and the longitude in column 2; they are swapped
        // back to match the stored order. The tolerance is wider than for ogrinfo because this
        // format carries fewer decimals.
        comparer_positions({{{std::stod(lignes[i + 1][2]), std::stod(lignes[i + 1][1])}}}, attendus[i].segments, 1e-6,
                           attendus[i].nom);
    }
    const auto traces = test::lancer("gpsbabel -t -i gpx -f " + fichier + " -o unicsv -F -");
    ASSERT_EQ(traces.code, 0);
    // The rows are compared as one list, without segment bounds, which the ogrinfo reading has
    // already checked. Three points for the line, 4 + 3 for the polygon and 3 + 3 for the two
    // islands make 16.
    std::vector<foyer::Position> lus, voulus;
    const auto lignes_traces = lire_csv(traces.texte);
    for (std::size_t i = 1; i < lignes_traces.size(); ++i)
        lus.push_back({std::stod(lignes_traces[i].at(2)), std::stod(lignes_traces[i].at(1))});
    for (std::size_t i = 2; i < attendus.size(); ++i)
        for (const auto& segment : attendus[i].segments) voulus.insert(voulus.end(), segment.begin(), segment.end());
    comparer_positions({lus}, {voulus}, 1e-6, "track points");

    // Written again by gpsbabel as GPX 1.1 and read back: the same names and coordinates.
    const auto retour = dossier / "rt.gpx";
    ASSERT_EQ(test::lancer("gpsbabel -i gpx -f " + fichier + " -o gpx,gpxver=1.1 -F " +
                           test::guillemets(retour.string())).code, 0);
    const auto relus = lire_ogrinfo(retour);
    ASSERT_EQ(relus.size(), attendus.size());
    for (std::size_t i = 0; i < relus.size(); ++i) {
        EXPECT_EQ(relus[i].nom, attendus[i].nom) << i;
        comparer_positions(relus[i].segments, attendus[i].segments, 1e-9, attendus[i].nom);
    }
}

// A file of gpsbabel's imported then exported: gpsbabel reads the same
// elevations and times back, and the waypoints' descriptions no longer
// carry the elevation line the import added to their notes.
TEST_F(ExportGpx, ElevationsAndTimesOfAnImportedFileGoBackOut) {
    const auto original = fs::path(test::donnees_test()) / "gpx" / "gpsbabel-1.1.gpx";
    const std::string texte = test::lire_texte(original);
    auto elements = importer_fichier_gpx(std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()),
                                         "pic.gpx", limites_gpx)
                        .elements;
    std::vector<std::int64_t> ids;
    // exporter_gpx picks elements by id, so the imported ones are numbered from 1. The assignment
    // returns the optional itself, which is read at once to fill ids.
    for (std::size_t i = 0; i < elements.size(); ++i) ids.push_back(*(elements[i].id = static_cast<std::int64_t>(i + 1)));
    const auto exporte = exporter_gpx(elements, ids, exports());
    EXPECT_EQ(exporte.filename(), "Source-du-Lez-et-5-autres.gpx");
    EXPECT_EQ(test::lancer("xmllint --noout " + test::guillemets(exporte.string())).code, 0);

    const auto lister = [](const fs::path& f, const char* genre) {
        const auto r = test::lancer(std::string("gpsbabel ") + genre + " -i gpx -f " + test::guillemets(f.string()) +
                                    " -o unicsv -F -");
        EXPECT_EQ(r.code, 0) << "gpsbabel missing or failing: run scripts/installer";
        return lire_csv(r.texte);
    };
    // Finds columns by heading, since their positions can differ between the two outputs. A
    // heading that is absent gives "?" in each row, so a column present on one side only makes the
    // comparison fail.
    const auto colonnes = [](const std::vector<std::vector<std::string>>& lignes, std::vector<std::string> noms) {
        std::vector<std::vector<std::string>> t;
        for (std::size_t i = 1; i < lignes.size(); ++i) {
            std::vector<std::string> ligne;
            for (const auto& nom : noms) {
                const auto c = std::find(lignes[0].begin(), lignes[0].end(), nom);
                ligne.push_back(c == lignes[0].end() ? "?" : lignes[i][static_cast<std::size_t>(c - lignes[0].begin())]);
            }
            t.push_back(std::move(ligne));
        }
        return t;
    };
    const auto points_avant = lister(original, "-w"), points_apres = lister(exporte, "-w");
    // Compared as text without a tolerance: both files went through the same gpsbabel formatting,
    // so equal values print alike.
    EXPECT_EQ(colonnes(points_apres, {"Latitude", "Longitude", "Altitude"}),
              colonnes(points_avant, {"Latitude", "Longitude", "Altitude"}));
    for (const auto& d : colonnes(points_apres, {"Description"})) EXPECT_EQ(d[0].find("Altitude"), std::string::npos) << d[0];
    // The route comes out as a track of its own, first: the file's tracks follow it.
    const std::vector<std::string> champs = {"Latitude", "Longitude", "Altitude", "Date", "Time"};
    const auto traces_avant = colonnes(lister(original, "-t"), champs);
    auto traces_apres = colonnes(lister(exporte, "-t"), champs);
    // The route's three points are the first three rows and are removed before the comparison. The
    // check keeps begin() + 3 within the list.
    ASSERT_GE(traces_apres.size(), 3u);
    traces_apres.erase(traces_apres.begin(), traces_apres.begin() + 3);
    EXPECT_EQ(traces_apres, traces_avant);
    ASSERT_FALSE(traces_avant.empty());
    // Index 3 is Date in champs. If it were blank, the equality above could hold without a time
    // having been carried through.
    EXPECT_NE(traces_avant[0][3], "");
}

TEST(GpxEcriture, WhatTheExportWritesTheImportReadsBack) {
    auto trace = element_gpx(2, "Sentier « nord » & crête", R"({"type":"LineString","coordinates":[[2.35,48.85,35],[2.3512,48.8507,41.5]]})",
                             "Passer tôt");
    // The import gives "trace" for a track, so the line starts with the same kind.
    trace.genre = "trace";
    const std::vector<ElementCarte> elements{
        element_gpx(1, "Puits d'eau", R"({"type":"Point","coordinates":[-1.5,47.25]})", "Eau potable après filtrage"),
        trace};
    // Builds the GPX text in memory from the whole list, with no selection by id and no file.
    const std::string texte = document_gpx(elements);
    const auto lus = importer_fichier_gpx(std::span(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()),
                                          "export.gpx", limites_gpx).elements;
    ASSERT_EQ(lus.size(), 2u);
    EXPECT_EQ(lus[0].genre, "point");
    EXPECT_EQ(lus[0].nom, "Puits d'eau");
    // Parsed before comparison, so that spacing or key order in the stored text makes no
    // difference.
    EXPECT_EQ(nlohmann::json::parse(lus[0].geometrie), nlohmann::json::parse(elements[0].geometrie));
    EXPECT_EQ(lus[1].genre, "trace");
    EXPECT_EQ(lus[1].nom, "Sentier « nord » & crête");
    const auto points = nlohmann::json::parse(lus[1].geometrie)["coordinates"];
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[1][0].get<double>(), 2.3512);
    EXPECT_DOUBLE_EQ(points[1][1].get<double>(), 48.8507);
    // Searched for and not compared whole, because the import may add lines of its own to the
    // notes.
    EXPECT_NE(lus[0].notes.find("Eau potable après filtrage"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::carte
