// The GPX reader: files written by gpsbabel, GDAL and iconv read to what
// gpsbabel itself lists for them; the cases of hand-written files; the
// three limits; the encodings.
#include "moteur/carte/gpx_lecture.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "moteur/commun/csv.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::carte {
namespace {

using foyer::ElementCarte;

// The span only points at the text's bytes, so the text must outlive it. A temporary passed
// straight to a call lives until that call's full expression ends, which is long enough here.
std::span<const std::uint8_t> octets(std::string_view t) {
    return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
}

// Shorthand for the tests that only look at elements. It drops the count of cut elements, so a
// test on that count calls importer_fichier_gpx itself.
std::vector<ElementCarte> importer(std::string_view texte, std::string_view nom = "sortie.gpx",
                                   const LimitesGpx& limites = limites_gpx) {
    return importer_fichier_gpx(octets(texte), nom, limites).elements;
}

// The import runs inside a lambda so that message_de makes the call and can hand back the refusal
// as text, to compare word for word.
std::string refus(std::string_view texte, const LimitesGpx& limites = limites_gpx) {
    return test::message_de([&] { importer(texte, "sortie.gpx", limites); });
}

// The declaration and the root's attributes count in the byte offsets that some messages give, so
// a test takes its offset from the built string.
std::string gpx(std::string_view corps) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"essai\">" + std::string(corps) +
           "</gpx>";
}

// [lon, lat] pairs of a geometry text.
std::vector<std::array<double, 2>> positions(const ElementCarte& e) {
    // Reading the geometry as JSON leaves tests of position indifferent to how numbers are
    // written; tests of exact text compare the string itself.
    const auto g = nlohmann::json::parse(e.geometrie);
    std::vector<std::array<double, 2>> p;
    // A Point holds one position and a LineString a list of them, hence the two branches. Only the
    // first two numbers are read: an elevation in third place, or a "temps" list beside the
    // coordinates, is ignored.
    if (g["type"] == "Point") p.push_back({g["coordinates"][0].get<double>(), g["coordinates"][1].get<double>()});
    else
        for (const auto& c : g["coordinates"]) p.push_back({c[0].get<double>(), c[1].get<double>()});
    return p;
}

// What `gpsbabel -<w|r|t> -i gpx -f fichier -o unicsv -F -` lists, by column name.
std::vector<std::map<std::string, std::string>> liste_gpsbabel(const std::filesystem::path& fichier, char quoi) {
    // The letter picks what gpsbabel lists: w for waypoints, r for route points, t for track
    // points. The path is quoted because the command goes through a shell.
    const auto sortie = test::lancer(std::string("gpsbabel -") + quoi + " -i gpx -f " + test::guillemets(fichier.string()) +
                                     " -o unicsv -F -");
    // An EXPECT, because googletest's ASSERT macros return without a value and so cannot be used
    // in a function that returns one.
    EXPECT_EQ(sortie.code, 0) << "gpsbabel missing: run scripts/installer";
    const auto lignes = lire_csv(sortie.texte);
    std::vector<std::map<std::string, std::string>> rangs;
    // Row 0 holds the column names, so the data begins at row 1.
    for (std::size_t i = 1; i < lignes.size(); ++i) {
        std::map<std::string, std::string> r;
        // Stops at the shorter of header and row. A missing cell is then absent from the map, and
        // at() on it throws rather than reading past the row.
        for (std::size_t k = 0; k < lignes[0].size() && k < lignes[i].size(); ++k) r[lignes[0][k]] = lignes[i][k];
        rangs.push_back(std::move(r));
    }
    return rangs;
}

// An independent reader serves as the reference: each fixture goes through both the importer and
// gpsbabel, and the two lists are compared in order, waypoints first and then the vertices of all
// lines.
TEST(GpxLecture, FilesOfOtherToolsImportAsGpsbabelListsThem) {
    for (const char* nom : {"gpsbabel-1.0.gpx", "gpsbabel-1.1.gpx", "ogr2ogr.gpx", "iso-8859-1.gpx", "utf-16le.gpx"}) {
        SCOPED_TRACE(nom);
        const auto chemin = std::filesystem::path(test::donnees_test()) / "gpx" / nom;
        // The fixture's own name is passed as the file name because the import line expected in
        // the notes ends with it.
        const auto elements = importer(test::lire_texte(chemin), nom);
        // These pointers go into the elements vector, which must not change while they are in use.
        std::vector<const ElementCarte*> points;
        // Vertices of all lines are laid end to end, since gpsbabel's list is compared as one flat
        // run of points without regard to where a segment ends.
        std::vector<std::array<double, 2>> sommets;
        for (const auto& e : elements) {
            if (e.genre == "point") points.push_back(&e);
            else
                for (const auto& p : positions(e)) sommets.push_back(p);
        }
        const auto attendus = liste_gpsbabel(chemin, 'w');
        // Must be an ASSERT: the loop below indexes both lists with the same i.
        ASSERT_EQ(points.size(), attendus.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& a = attendus[i];
            EXPECT_EQ(points[i]->nom, a.at("Name"));
            const auto p = positions(*points[i])[0];
            // positions gives [lon, lat], so index 1 goes with Latitude. The tolerance of 5e-7 is
            // half a unit of the sixth decimal, so a value rounded to six decimals still matches.
            EXPECT_NEAR(p[1], std::stod(a.at("Latitude")), 5e-7);
            EXPECT_NEAR(p[0], std::stod(a.at("Longitude")), 5e-7);
            // A find that returns 0 means the notes begin with this text; an altitude line may
            // follow it.
            EXPECT_EQ(points[i]->notes.find(a.at("Description") + "\nImporté de " + nom), 0u) << points[i]->notes;
            // The column may be absent or the cell empty, so both are checked before an altitude
            // line is required in the notes.
            if (a.contains("Altitude") && !a.at("Altitude").empty()) {
                EXPECT_NE(points[i]->notes.find("\nAltitude : "), std::string::npos);
            }
        }
        // gpsbabel lists routes, then tracks; the files hold them in that order.
        auto lignes = liste_gpsbabel(chemin, 'r');
        for (auto& t : liste_gpsbabel(chemin, 't')) lignes.push_back(std::move(t));
        // The reader drops lines of a single point, so a fixture for this test should hold none:
        // its lone point would be missing on one side of the count.
        ASSERT_EQ(sommets.size(), lignes.size());
        for (std::size_t i = 0; i < sommets.size(); ++i) {
            EXPECT_NEAR(sommets[i][1], std::stod(lignes[i].at("Latitude")), 5e-7);
            EXPECT_NEAR(sommets[i][0], std::stod(lignes[i].at("Longitude")), 5e-7);
        }
    }
}

TEST(GpxLecture, TrackOfTwoSegmentsAndItsExactRecord) {
    const auto chemin = std::filesystem::path(test::donnees_test()) / "gpx" / "gpsbabel-1.1.gpx";
    const auto elements = importer(test::lire_texte(chemin), "pic.gpx");
    // Three waypoints, one unnamed line, then the two segments of the named track, each an element
    // of its own. The indexes below rely on this order.
    ASSERT_EQ(elements.size(), 6u);
    EXPECT_EQ(elements[0].nom, "Source du Lez");
    // The note rounds the altitude to a whole metre, 152.6 to 153, while the geometry checked next
    // keeps 152.6.
    EXPECT_EQ(elements[0].notes, "Eau potable après filtrage\nImporté de pic.gpx\nAltitude : 153 m (d'après le fichier)");
    // The elevation kept as the position's third number, for an export.
    EXPECT_EQ(elements[0].geometrie, R"({"coordinates":[3.8603,43.7192,152.6],"type":"Point"})");
    EXPECT_EQ(elements[0].couleur, "#868e96");
    EXPECT_EQ(elements[0].categorie, "autre");
    EXPECT_EQ(elements[1].notes, "Abri & bois sec\nImporté de pic.gpx\nAltitude : 1204 m (d'après le fichier)");
    EXPECT_EQ(elements[2].nom, "Pont <vieux>");
    EXPECT_EQ(elements[3].nom, "Tracé 1 (pic.gpx)");
    // Without elevations the positions have two numbers and there is no "temps" key; the unnamed
    // line takes its name from its rank and the file's name.
    EXPECT_EQ(elements[3].geometrie, R"({"coordinates":[[3.87,43.6],[3.89,43.62],[3.91,43.64]],"type":"LineString"})");
    EXPECT_EQ(elements[4].nom, "Crête du Pic (1/2)");
    EXPECT_EQ(elements[5].nom, "Crête du Pic (2/2)");
    // Track points' elevations and times kept, one time (or null) per point.
    EXPECT_EQ(elements[5].geometrie, R"({"coordinates":[[3.9,43.8,200.0],[3.905,43.805,210.0]],"type":"LineString",)"
                                     R"("temps":["2026-05-01T10:00:00Z","2026-05-01T10:05:00Z"]})");
    // Elements 3 to 5 are the lines. Unlike waypoints they have another colour and an empty
    // category, and their notes give no altitude even where the points carry elevations.
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_EQ(elements[i].genre, "trace");
        EXPECT_EQ(elements[i].couleur, "#7048e8");
        EXPECT_EQ(elements[i].categorie, "");
        EXPECT_EQ(elements[i].notes, "Importé de pic.gpx");
        // An imported element starts with no id and no link to a trip, a radio object or a place.
        EXPECT_FALSE(elements[i].id || elements[i].trajet || elements[i].objet_radio || elements[i].lieu ||
                     elements[i].infos);
    }
}

// The attributes go in as raw text so that a case can omit or distort one, such as lat without lon
// or a prefixed x:lat.
std::string wpt(std::string_view attributs, std::string_view corps = "") {
    return "<wpt " + std::string(attributs) + ">" + std::string(corps) + "</wpt>";
}

// Points 0.001 degree apart in latitude, at longitude 2 and elevation 10. With n at 1 it builds a
// segment too short to be a line, which the reader drops.
std::string trkseg(int n, double depart = 0) {
    std::string s = "<trkseg>";
    for (int i = 0; i < n; ++i)
        s += "<trkpt lat=\"" + std::to_string(45 + depart + i * 0.001) + "\" lon=\"2\"><ele>10</ele></trkpt>";
    return s + "</trkseg>";
}

TEST(GpxLecture, EdgeCasesOfHandWrittenFiles) {
    // One row per file: either a refusal sentence, or the names and notes expected. The empty
    // defaults let a row stop at the last member it needs.
    struct Cas {
        const char* quoi;
        std::string fichier;
        std::string refus;                 // empty: imported
        // The (k/n) suffix counts only the segments kept: 5, 1 and 7 points give (1/2) and (2/2).
        // The rank in "Tracé 2" counts tracks even when they yield nothing, as the first track of
        // two one-point segments does.
        std::vector<std::string> noms{};   // of the elements, in order
        // Altitudes halfway between two metres round to the even one: 152.5 gives 152 and 153.5
        // gives 154. An unreadable altitude gives no line, even when a readable one came before
        // it, and does not refuse the file.
        std::vector<std::string> notes{};  // of the first elements, when given
    };
    // Kept in a variable because the expected message holds the offset of the wrong end tag, found
    // in this same string; the wrapper can change without the case being edited.
    const std::string croise = gpx("<wpt lat=\"1\" lon=\"2\"></trk>");
    // Refusals quote an attribute as written, spaces included, as in ( 180.5 ). Unknown references
    // stay in the text as they are: &nbsp; is kept next to a decoded &#xE9;, and an entity
    // declared in a DOCTYPE is never replaced by what it names. The comment inside that DOCTYPE
    // holds a ">" which must not end the declaration early.
    const std::vector<Cas> cas = {
        {"kml root", "<?xml version=\"1.0\"?><kml><Placemark/></kml>",
         "Ce fichier n'est pas un GPX (élément racine « kml »)."},
        {"second root", gpx(wpt("lat=\"1\" lon=\"2\"")) + "<gpx/>", "Ce fichier n'est pas un GPX (élément racine « gpx »)."},
        {"empty file", "", "Ce fichier n'est pas un GPX."},
        {"only a declaration and a comment", "<?xml version=\"1.0\"?><!-- rien -->", "Ce fichier n'est pas un GPX."},
        {"metadata only", gpx("<metadata><name>Rien</name></metadata>"), "Aucun point ni tracé dans ce fichier GPX."},
        {"unnamed first waypoint", gpx(wpt("lat=\"45\" lon=\"2\"")), "", {"Point 1 (sortie.gpx)"}, {"Importé de sortie.gpx"}},
        {"desc equal to cmt, ele 152.6",
         gpx(wpt("lat=\"45\" lon=\"2\"", "<ele>152.6</ele><desc> Puits </desc><cmt>Puits</cmt><name>P</name>")), "",
         {"P"}, {"Puits\nImporté de sortie.gpx\nAltitude : 153 m (d'après le fichier)"}},
        {"desc and cmt differ, ele 152.5 to even",
         gpx(wpt("lat=\"45\" lon=\"2\"", "<ele>152.5</ele><desc>A</desc><cmt>B</cmt>")), "", {"Point 1 (sortie.gpx)"},
         {"A\nB\nImporté de sortie.gpx\nAltitude : 152 m (d'après le fichier)"}},
        {"ele 153.5 and unreadable ele",
         gpx(wpt("lat=\"45\" lon=\"2\"", "<ele>153.5</ele>") + wpt("lat=\"45\" lon=\"2\"", "<ele>haut</ele>") +
             wpt("lat=\"45\" lon=\"2\"", "<ele>12</ele><ele>NaN</ele>")),
         "", {"Point 1 (sortie.gpx)", "Point 2 (sortie.gpx)", "Point 3 (sortie.gpx)"},
         {"Importé de sortie.gpx\nAltitude : 154 m (d'après le fichier)", "Importé de sortie.gpx",
          "Importé de sortie.gpx"}},
        {"Crête 5/1/7", gpx("<trk><name>Crête</name>" + trkseg(5) + trkseg(1) + trkseg(7) + "</trk>"), "",
         {"Crête (1/2)", "Crête (2/2)"}},
        {"one-point segments still numbered",
         gpx("<trk>" + trkseg(1) + trkseg(1) + "</trk><trk>" + trkseg(2) + "</trk>"), "", {"Tracé 2 (sortie.gpx)"}},
        {"one-point route", gpx("<rte><rtept lat=\"1\" lon=\"2\"/></rte>"), "Aucun point ni tracé dans ce fichier GPX."},
        {"route of two points", gpx("<rte><name>R</name><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1.5\" lon=\"2\"/></rte>"),
         "", {"R"}},
        {"lat 91", gpx(wpt("lat=\"91\" lon=\"2\"")), "Fichier GPX mal formé : waypoint avec « lat » invalide (91)."},
        {"lon 180.5 of a track point", gpx("<trk><trkseg><trkpt lat=\"1\" lon=\" 180.5 \"/></trkseg></trk>"),
         "Fichier GPX mal formé : point de trace avec « lon » invalide ( 180.5 )."},
        {"lat without lon", gpx(wpt("lat=\"45\"")), "Fichier GPX mal formé : waypoint sans attribut « lon »."},
        {"route point without lat", gpx("<rte><rtept lon=\"2\"/></rte>"),
         "Fichier GPX mal formé : point de route sans attribut « lat »."},
        {"prefixed lat is not lat", gpx(wpt("x:lat=\"45\" lon=\"2\"")),
         "Fichier GPX mal formé : waypoint sans attribut « lat »."},
        {"gpx: prefixes",
         "<gpx:gpx xmlns:gpx=\"http://www.topografix.com/GPX/1/1\"><gpx:wpt lat=\"45\" lon=\"2\"><gpx:name>Abri</gpx:name>"
         "</gpx:wpt><gpx:trk><gpx:trkseg><gpx:trkpt lat=\"1\" lon=\"2\"/><gpx:trkpt lat=\"+1.5\" lon=\"2\"/>"
         "</gpx:trkseg></gpx:trk></gpx:gpx>",
         "", {"Abri", "Tracé 1 (sortie.gpx)"}},
        {"unclosed trk", "<gpx><trk>" + trkseg(2), "Fichier GPX incomplet : l'élément « trk » n'est pas fermé."},
        {"wpt outside gpx ignored with its name",
         gpx("<trk><name>T</name><wpt lat=\"1\" lon=\"2\"><name>Faux</name></wpt>" + trkseg(2) +
             "</trk><extensions><wpt lat=\"1\" lon=\"2\"><name>Autre</name></wpt></extensions>"),
         "", {"T"}},
        {"names are case-sensitive", gpx("<WPT lat=\"1\" lon=\"2\"/>"), "Aucun point ni tracé dans ce fichier GPX."},
        {"references, CDATA and an unknown entity",
         gpx(wpt("lat=\"4&#53;\" lon=\"2\"", "<name>A&amp;B <![CDATA[<C>]]> &nbsp;&#xE9;</name>")), "",
         {"A&B <C> &nbsp;é"}},
        {"mismatched end tag", croise,
         "Fichier GPX mal formé (vers l'octet " + std::to_string(croise.find("</trk>")) +
             ") : balise de fin « trk » à la place de celle de « wpt »"},
        {"DOCTYPE with an entity is not expanded",
         "<!DOCTYPE gpx [<!ENTITY e SYSTEM \"file:///etc/passwd\"> <!-- > -->]><gpx>" +
             wpt("lat=\"1\" lon=\"2\"", "<name>&e;</name>") + "</gpx>",
         "", {"&e;"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        // A row with a sentence is only checked for its refusal; its names and notes are not
        // looked at.
        if (!c.refus.empty()) {
            EXPECT_EQ(refus(c.fichier), c.refus);
            continue;
        }
        std::vector<ElementCarte> elements;
        // Catching here turns an unexpected refusal into one failure for this row, and the rest of
        // the table still runs.
        try {
            elements = importer(c.fichier);
        } catch (const Erreur& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        std::vector<std::string> noms;
        for (const auto& e : elements) noms.push_back(e.nom);
        EXPECT_EQ(noms, c.noms);
        // Bounded by both lists, as a row may give notes for its first elements only, and a wrong
        // element count must not lead to a read past the end.
        for (std::size_t i = 0; i < c.notes.size() && i < elements.size(); ++i) EXPECT_EQ(elements[i].notes, c.notes[i]);
    }
}

// The geometry text is compared as it stands, since parsing would hide its form: 48 becomes 48.0,
// trailing zeros go so that 48.85661400 becomes 48.856614, and -0.000001 becomes -1e-06. Spaces
// around the attribute's value are accepted.
TEST(GpxLecture, NumbersAreShortestWithOneDecimalForWholeOnes) {
    const auto e = importer(gpx(wpt("lat=\"48\" lon=\"-0.000001\"") + wpt("lat=\"  48.85661400 \" lon=\"2.3522219\"")));
    EXPECT_EQ(e[0].geometrie, R"({"coordinates":[-1e-06,48.0],"type":"Point"})");
    EXPECT_EQ(e[1].geometrie, R"({"coordinates":[2.3522219,48.856614],"type":"Point"})");
}

// Each limit at its value passes and one past it is refused, with the
// counts in its sentence.
TEST(GpxLecture, LimitsAtTheirValueAndOnePast) {
    const std::string debut = "<gpx><trk><trkseg>", fin = "</trkseg></trk></gpx>";
    const std::string point = "<trkpt lat=\"1\" lon=\"2\"/>";
    auto trace = [&](std::size_t n) {
        std::string s = debut;
        // The 64 spare bytes cover the opening and closing tags, 39 bytes together, so the string
        // of about 12 MB is allocated once.
        s.reserve(n * point.size() + 64);
        for (std::size_t i = 0; i < n; ++i) s += point;
        return s + fin;
    };
    // All the points sit in one segment and so make one element; 500,001 of them take about 12 MB,
    // far below the size limit, so the point limit is the one that answers.
    EXPECT_EQ(importer(trace(500'000)).size(), 1u);
    EXPECT_EQ(refus(trace(500'001)), "Fichier GPX trop volumineux : plus de 500000 points.");

    auto points = [&](std::size_t n) {
        std::string s = "<gpx>";
        for (std::size_t i = 0; i < n; ++i) s += wpt("lat=\"1\" lon=\"2\"");
        return s + "</gpx>";
    };
    // Here each waypoint is an element, so it is the limit on elements that is reached, long
    // before the one on points.
    EXPECT_EQ(importer(points(2'000)).size(), 2'000u);
    EXPECT_EQ(refus(points(2'001)), "Fichier GPX trop volumineux : plus de 2000 points et tracés.");
    // Split segments count as elements too.
    std::string segments = "<gpx><trk>";
    // 2,001 segments of two points are only 4,002 points but 2,001 elements, all from a single
    // track.
    for (int i = 0; i < 2'001; ++i) segments += trkseg(2);
    EXPECT_EQ(refus(segments + "</trk></gpx>"), "Fichier GPX trop volumineux : plus de 2000 points et tracés.");

    // Pads a valid file to an exact size with a comment after the root. The 3 is the length of the
    // closing "-->". The size asked for must exceed the file's own, or the unsigned subtraction
    // wraps.
    auto de_taille = [&](std::size_t octets) {
        std::string s = gpx(wpt("lat=\"1\" lon=\"2\"")) + "<!--";
        s.append(octets - s.size() - 3, ' ');
        return s + "-->";
    };
    // 52,428,800 is 50 times 1,048,576. One byte more is refused, yet the sentence still says 50
    // Mo because the size is given in whole units.
    EXPECT_EQ(importer(de_taille(52'428'800)).size(), 1u);
    EXPECT_EQ(refus(de_taille(52'428'801)), "Fichier GPX trop volumineux (50 Mo, 50 Mo au plus).");
    // The size comes before anything is read.
    EXPECT_EQ(refus(std::string(60 * 1'048'576 + 5, 'x')), "Fichier GPX trop volumineux (60 Mo, 50 Mo au plus).");
}

// Names past 200 characters and each of desc and cmt past 400 keep that
// many and "…" (characters, not bytes); the import line stays whole, and
// every element of a cut object is counted.
TEST(GpxLecture, LongTextsAreCutAndCounted) {
    auto fois = [](std::string_view t, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += t;
        return s;
    };
    // "é" takes two bytes in UTF-8, so this name is 200 characters but 400 bytes: a limit counted
    // in bytes would cut it.
    const std::string nom = fois("é", 200), note = fois("n", 400);
    // Called directly for its elements_coupes. The first waypoint sits exactly at both limits, the
    // second is one character past each, and the track's comment is two past.
    const auto lu = importer_fichier_gpx(
        octets(gpx(wpt("lat=\"1\" lon=\"2\"", "<name>" + nom + "</name><desc>" + note + "</desc>") +
                   wpt("lat=\"1\" lon=\"2\"", "<name>" + nom + "x</name><desc>" + note + "€</desc><cmt>court</cmt>") +
                   "<trk><name>T</name><cmt>" + note + "cd</cmt>" + trkseg(2) + trkseg(2) + "</trk>")),
        "sortie.gpx", limites_gpx);
    ASSERT_EQ(lu.elements.size(), 4u);
    EXPECT_EQ(lu.elements[0].nom, nom);
    EXPECT_EQ(lu.elements[0].notes, note + "\nImporté de sortie.gpx");
    EXPECT_EQ(lu.elements[1].nom, nom + "…");
    // desc and cmt are cut separately: the long one ends in "…" and the short one after it stays
    // whole.
    EXPECT_EQ(lu.elements[1].notes, note + "…\ncourt\nImporté de sortie.gpx");
    EXPECT_EQ(lu.elements[3].notes, note + "…\nImporté de sortie.gpx");
    // The second waypoint counts once although both its name and its desc are cut; the two
    // segments of the track share the cut comment and count once each, which makes three.
    EXPECT_EQ(lu.elements_coupes, 3u);

    // A huge file name, in the unnamed point's name and in its notes.
    const std::string fichier = fois("f", 1 << 20);
    const auto anonyme = importer_fichier_gpx(octets(gpx(wpt("lat=\"1\" lon=\"2\""))), fichier, limites_gpx);
    // The file name has its own limit of 255 characters, applied before it goes into the name and
    // the import line, so the closing parenthesis survives.
    const std::string coupe = fois("f", 255) + "…";
    EXPECT_EQ(anonyme.elements[0].nom, "Point 1 (" + coupe + ")");
    EXPECT_EQ(anonyme.elements[0].notes, "Importé de " + coupe);
    // One element, counted once, though the shortened file name appears in both of its texts.
    EXPECT_EQ(anonyme.elements_coupes, 1u);
}

TEST(GpxLecture, EncodingFromMarkThenDeclarationThenUtf8) {
    const std::string e_aigu_latin1 = "\xE9";
    auto fichier = [](std::string_view declaration, std::string_view nom) {
        return "<?xml version=\"1.0\" " + std::string(declaration) + "?><gpx><wpt lat=\"1\" lon=\"2\"><name>" +
               std::string(nom) + "</name></wpt></gpx>";
    };
    // Widens each character with a zero byte, before it for big-endian and after it for
    // little-endian. That is right for ASCII only, so the names in such cases must be ASCII.
    auto utf16 = [](std::string_view ascii, bool gros) {
        std::string s = gros ? "\xFE\xFF" : "\xFF\xFE";
        // The braces matter: they build a string of two characters, whereas parentheses would read
        // the first as a length.
        for (char c : ascii) s += gros ? std::string{'\0', c} : std::string{c, '\0'};
        return s;
    };
    struct Cas {
        const char* quoi;
        std::string octets;
        std::string nom;
    };
    // In the malformed row, C3 followed by "(" gives one U+FFFD and keeps the parenthesis, and the
    // unfinished sequence F0 9F 98 gives one U+FFFD for its three bytes, not three. In the rows
    // with a mark, the latin1 declaration is there to be overruled.
    const std::vector<Cas> cas = {
        {"latin1 label", fichier("encoding=\"latin1\"", "Cr" + e_aigu_latin1 + "te"), "Créte"},
        {"label with case and spaces, single quotes", fichier("encoding=' ISO-8859-1 '", e_aigu_latin1), "é"},
        {"windows-1252 euro", fichier("encoding=\"cp1252\"", "\x80"), "€"},
        {"koi8-r", fichier("encoding=\"koi8-r\"", "\xC1"), "а"},
        {"shift_jis", fichier("encoding=\"sjis\"", "\x82\xA0"), "あ"},
        {"unknown label is UTF-8", fichier("encoding=\"klingon\"", "Crête"), "Crête"},
        {"no quote after encoding= reads to the end", fichier("encoding=latin1", "Crête"), "Crête"},
        {"UTF-8 mark wins over the declaration", "\xEF\xBB\xBF" + fichier("encoding=\"latin1\"", "Crête"), "Crête"},
        {"malformed UTF-8 becomes U+FFFD", fichier("", "a\xC3(b\xF0\x9F\x98"), "a\xEF\xBF\xBD(b\xEF\xBF\xBD"},
        {"UTF-16BE with its mark", utf16(fichier("encoding=\"latin1\"", "ab"), true), "ab"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        try {
            const auto e = importer(c.octets);
            ASSERT_EQ(e.size(), 1u);
            EXPECT_EQ(e[0].nom, c.nom);
        } catch (const Erreur& e) {
            ADD_FAILURE() << e.what();
        }
    }
    std::string seul = "\xFF\xFE";
    // The explicit length of 4 keeps the zero bytes, at which a plain literal would end. In
    // little-endian the pairs read 0061, an "a", then D800, half of a surrogate pair with nothing
    // after it, which becomes U+FFFD.
    seul += std::string("a\0\x00\xD8", 4);
    EXPECT_EQ(decoder_texte_gpx(octets(seul)), "a\xEF\xBF\xBD");
    // After the big-endian mark a single byte is left, half a unit, and it too becomes one U+FFFD.
    EXPECT_EQ(decoder_texte_gpx(octets(std::string_view("\xFE\xFF\x00", 3))), "\xEF\xBF\xBD");
}

// Every name of the label table reaches a decoder: ICU's converter of that
// name, iconv's where ICU has none (ISO-8859-16), or one of ours.
TEST(GpxLecture, EveryTableEncodingHasADecoder) {
    // Labels match without regard to case or surrounding blanks, and several map to a name other
    // than their own: latin1 reads as windows-1252 and a bare utf-16 as little-endian.
    EXPECT_EQ(encodage_etiquette(" Latin1\t"), "windows-1252");
    EXPECT_EQ(encodage_etiquette("utf-16"), "UTF-16LE");
    EXPECT_EQ(encodage_etiquette("x"), "");
    const auto noms = encodages_connus();
    // Guards the loop below, which would pass without checking anything if the list were empty.
    EXPECT_GE(noms.size(), 30u);
    for (const auto nom : noms) {
        // These three are not looked up in either library, as the reader decodes them itself.
        if (nom == "UTF-16LE" || nom == "UTF-16BE" || nom == "x-user-defined") continue;
        UErrorCode code = U_ZERO_ERROR;
        UConverter* c = ucnv_open(std::string(nom).c_str(), &code);
        // The result is read from the status code, not the pointer. ucnv_close accepts the null
        // converter that a failed open returns.
        const bool icu = U_SUCCESS(code);
        ucnv_close(c);
        const iconv_t i = ::iconv_open("UTF-8", std::string(nom).c_str());
        // iconv_open reports failure as -1 cast to its handle type, not as null, and such a value
        // must not be passed to iconv_close.
        const bool glibc = i != reinterpret_cast<iconv_t>(-1);
        if (glibc) ::iconv_close(i);
        EXPECT_TRUE(icu || glibc) << nom;
    }
}

// The code points a browser's TextDecoder, which follows the encoding
// standard, reads from `octets` in each of `noms`: Chromium's own tables,
// not ICU's nor the C library's.
std::map<std::string, std::vector<std::uint32_t>> lu_par_chromium(const std::vector<std::string>& noms,
                                                                  const std::vector<std::uint8_t>& octets) {
    // The names are placed in the script between single quotes without escaping, so they must hold
    // no quote; the bytes go in as decimal numbers.
    std::string liste, valeurs;
    for (const auto& n : noms) liste += (liste.empty() ? "'" : ",'") + n + "'";
    for (const auto o : octets) valeurs += (valeurs.empty() ? "" : ",") + std::to_string(o);
    // Array.from walks the decoded string by code point, not by UTF-16 unit. Setting textContent
    // replaces the script itself, so the dumped body holds nothing but the JSON, whose names and
    // numbers need no HTML escaping.
    const std::string page = "data:text/html,<body><script>const o=Uint8Array.from([" + valeurs +
                             "]);const r={};for(const n of[" + liste +
                             "])r[n]=Array.from(new TextDecoder(n).decode(o)).map(c=>c.codePointAt(0));"
                             "document.body.textContent=JSON.stringify(r)</script>";
    // A profile of its own keeps the run apart from any other browser session; it must stay in
    // scope until the command returns.
    test::DossierTemporaire profil;
    const auto sortie = test::lancer("chromium --headless=new --no-sandbox --disable-gpu --user-data-dir=" +
                                     test::guillemets(profil.chemin().string()) + " --dump-dom " +
                                     test::guillemets(page) + " 2>/dev/null");
    EXPECT_EQ(sortie.code, 0) << "chromium missing: run scripts/installer";
    const auto debut = sortie.texte.find("<body>"), fin = sortie.texte.find("</body>");
    if (debut == std::string::npos || fin == std::string::npos) {
        ADD_FAILURE() << sortie.texte;
        // With an empty map, the caller's lookup of its first encoding fails its ASSERT and ends
        // the test.
        return {};
    }
    // 6 is the length of "<body>". The JSON object converts to the map of the return type.
    return nlohmann::json::parse(sortie.texte.substr(debut + 6, fin - debut - 6));
}

std::vector<std::uint32_t> points_de_code(std::string_view utf8) {
    std::vector<std::uint32_t> p;
    // The loop has no increment because U8_NEXT moves i itself, past one character or one
    // malformed sequence.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(utf8.size());) {
        UChar32 c;
        U8_NEXT(utf8.data(), i, static_cast<std::int32_t>(utf8.size()), c);
        // The macro gives a negative value for malformed input, which becomes U+FFFD as a decoder
        // would write it.
        p.push_back(static_cast<std::uint32_t>(c < 0 ? 0xFFFD : c));
    }
    return p;
}

// A file of each single-byte encoding of the table, declared by name, whose
// text holds every byte from 0x80 to 0xFF: it decodes, code point for code
// point, as the browser reads it (ISO-8859-16 included, and the Windows
// code pages' bytes their tables give to the C1 controls).
TEST(GpxLecture, EachSingleByteEncodingDecodesAsTheBrowserReadsIt) {
    const std::vector<std::string> noms = {
        "IBM866",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",
        "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-10",  "ISO-8859-13",  "ISO-8859-14",  "ISO-8859-15",
        "ISO-8859-16",  "KOI8-R",       "KOI8-U",       "macintosh",    "windows-874",  "windows-1250",
        "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
        "windows-1257", "windows-1258", "x-user-defined"};
    const auto connus = encodages_connus();
    std::vector<std::uint8_t> hauts;
    // The counter is an int because a std::uint8_t would wrap from 0xFF to 0 and never end the
    // loop.
    for (int b = 0x80; b <= 0xFF; ++b) hauts.push_back(static_cast<std::uint8_t>(b));
    // One launch of the browser covers all the names, as starting it is the slow part.
    const auto attendus = lu_par_chromium(noms, hauts);
    for (const auto& nom : noms) {
        SCOPED_TRACE(nom);
        EXPECT_NE(std::find(connus.begin(), connus.end(), nom), connus.end()) << "not a name of the table";
        const std::string tete = "<?xml version=\"1.0\" encoding=\"" + nom + "\"?><gpx>";
        // The bytes stand directly inside the root, which is enough because this test decodes the
        // text and never parses it.
        const std::string fichier = tete + std::string(hauts.begin(), hauts.end()) + "</gpx>";
        const std::string texte = decoder_texte_gpx(octets(fichier));
        // Checks that the ASCII around the bytes came through unchanged. The cut below relies on
        // it: it removes the head and the 6 characters of "</gpx>" by length.
        ASSERT_TRUE(texte.starts_with(tete) && texte.ends_with("</gpx>")) << texte;
        const auto lus = points_de_code(std::string_view(texte).substr(tete.size(), texte.size() - tete.size() - 6));
        const auto it = attendus.find(nom);
        ASSERT_NE(it, attendus.end());
        // Bytes that an encoding leaves undefined are compared as well: the browser's decoder
        // gives U+FFFD for them, and the reader must do the same.
        EXPECT_EQ(lus, it->second);
    }
}

// The multi-byte encodings: a name that Python's codecs write in each
// reads back whole.
TEST(GpxLecture, EachMultiByteEncodingReadsBackANameWrittenInIt) {
    // gb18030 can encode all of Unicode, so its text mixes Japanese, Korean and Chinese, which the
    // other rows keep apart.
    const struct {
        const char *encodage, *codec;
        std::string_view texte;
    } cas[] = {{"Shift_JIS", "shift_jis", "東京の避難所"}, {"EUC-JP", "euc_jp", "東京の避難所"},
               {"EUC-KR", "euc_kr", "사과 농장"},        {"Big5", "big5", "臺灣避難所"},
               {"GBK", "gbk", "东京避难所"},              {"gb18030", "gb18030", "東京の避難所・사과・臺灣"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.encodage);
        // Writing to stdout.buffer sends the encoded bytes as they are; print would encode text a
        // second way, by the locale.
        const std::string script =
            "import sys; sys.stdout.buffer.write(\"" + std::string(c.texte) + "\".encode(\"" + c.codec + "\"))";
        const auto sortie = test::lancer("python3 -c " + test::guillemets(script));
        ASSERT_EQ(sortie.code, 0) << sortie.texte;
        // Only the name is in the tested encoding; the tags around it are ASCII, which these
        // encodings write as the same bytes.
        const auto e = importer("<?xml version=\"1.0\" encoding=\"" + std::string(c.encodage) +
                                "\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>" + sortie.texte + "</name></wpt></gpx>");
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].nom, c.texte);
    }
}

}  // namespace
}  // namespace tarvik::carte
