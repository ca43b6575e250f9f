/*
 * Checks the insurance export from one cell up to the finished file. cellule_csv() decides on
 * quotes and on the apostrophe that keeps a formula as text, souche_fichier() makes a file stem
 * from a name, and exporter_inventaire_assurance() writes the rows to a file named after the stem
 * and the clock's day. The last two tests hand the result to Python's csv module and to
 * LibreOffice, run as outside programs. Tests share only the fixed clock, and those that write
 * files use a temporary folder of their own.
 */
#include "moteur/objets/inventaire_assurance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "moteur/commun/csv.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::objets {
namespace {

using tarvik::test::DossierTemporaire;
using tarvik::test::message_de;

// 2026-12-14 08:00 UTC.
const tarvik::test::HorlogeFixe horloge{1797235200000};

// Returns the raw bytes, so comparisons also cover the byte order mark and the line ends.
std::string contenu(const std::filesystem::path& chemin) {
    const auto o = lire_fichier(chemin);
    return std::string(o.begin(), o.end());
}

TEST(CelluleCsv, QuotingAndFormulaCells) {
    struct Cas {
        const char* cellule;
        char separateur;
        const char* ecrit;
    };
    // Two separate steps show here. A cell starting with =, +, @, tab or carriage return gets an
    // apostrophe, and so does one starting with "-" unless a plain number follows: "-1,5" passes,
    // "-1," and "-1e3" do not. Then a cell holding the separator, a quote or a line break is
    // quoted, with inner quotes doubled. The HYPERLINK cell goes through both, while "1=1" is
    // untouched because only the first character counts.
    const Cas cas[] = {
        {"1,5", ';', "1,5"},
        {"1,5", ',', "\"1,5\""},
        {"dit \"oui\"", ';', "\"dit \"\"oui\"\"\""},
        {"deux\nlignes", ';', "\"deux\nlignes\""},
        {"a;b", ',', "a;b"},
        {"=HYPERLINK(\"http://x\")", ';', "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"=1+1", ';', "'=1+1"},
        {"+33 6 12", ';', "'+33 6 12"},
        {"@SUM(A1)", ';', "'@SUM(A1)"},
        {"\tcache", ';', "'\tcache"},
        {"\rcache", ';', "\"'\rcache\""},
        {"-", ';', "'-"},
        {"-1,5", ';', "-1,5"},
        {"-1.5", ',', "-1.5"},
        {"-12", ',', "-12"},
        {"-1,5", ',', "\"-1,5\""},
        {"-1,", ';', "'-1,"},
        {"-1e3", ';', "'-1e3"},
        {"1=1", ';', "1=1"},
        {"", ';', ""},
    };
    for (const auto& k : cas) EXPECT_EQ(cellule_csv(k.cellule, k.separateur), k.ecrit) << k.cellule;
}

TEST(InventaireAssurance, FileNameAndBytes) {
    DossierTemporaire d;
    const auto exports = d / "racine/exports";
    // Rows of uneven length on purpose: an empty row and a row of one empty cell are both written
    // as "", never as a blank line, and rows are neither padded nor cut to the header's width.
    const std::vector<std::vector<std::string>> lignes = {
        {"Objet", "Quantité", "Notes"}, {}, {""}, {"Perceuse", "1,5"}, {"Radio", "2", "x", "de trop"}};
    const auto chemin = exporter_inventaire_assurance(exports, "inventaire-assurance", lignes, ";", horloge);
    EXPECT_EQ(chemin, exports / "inventaire-assurance-2026-12-14.csv");
    EXPECT_EQ(contenu(chemin), "\xEF\xBB\xBFObjet;Quantité;Notes\n\"\"\n\"\"\nPerceuse;1,5\nRadio;2;x;de trop\n");
    struct stat s{};
    ASSERT_EQ(::stat(chemin.c_str(), &s), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(s.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(chemin_provisoire(chemin)));

    // The same name on the same day replaces the file.
    exporter_inventaire_assurance(exports, "inventaire-assurance", {}, ",", horloge);
    // Only the byte order mark is left, which shows that the earlier rows were replaced and not
    // appended to.
    EXPECT_EQ(contenu(chemin), "\xEF\xBB\xBF");

    for (const char* mauvais : {"\t", "|", ", ", "", ";;"})
        EXPECT_EQ(message_de([&] { exporter_inventaire_assurance(d / "autre", "x", lignes, mauvais, horloge); }),
                  "séparateur de CSV inconnu")
            << mauvais;
    // The separator is checked before anything touches the disk, so a refused call leaves no
    // folder behind.
    EXPECT_FALSE(std::filesystem::exists(d / "autre"));
}

TEST(InventaireAssurance, StemKeepsUnicodeLettersAndDigits) {
    struct Cas {
        std::string nom;
        const char* souche;
    };
    // Letters and digits of any script stay, each other character becomes one hyphen, and hyphens
    // at both ends are dropped. In the third case the space and № give "--", then space, dash and
    // space give "---".
    const Cas cas[] = {
        {"Maison d'été !", "Maison-d-été"},
        {"?!…", ""},
        {"Дача №2 — 北京", "Дача--2---北京"},
        {"  home inventory  ", "home-inventory"},
        {std::string(79, 'a') + "éz", nullptr},
    };
    for (const auto& k : cas) {
        // A null stem marks the case whose expected text is built at run time; it is checked after
        // the loop.
        if (!k.souche) continue;
        EXPECT_EQ(souche_fichier(k.nom), k.souche) << k.nom;
    }
    EXPECT_EQ(souche_fichier(cas[4].nom), std::string(79, 'a') + "é");  // 80 characters, not bytes

    DossierTemporaire d;
    // An empty stem is no error: the name is then just the hyphen and the date.
    EXPECT_EQ(exporter_inventaire_assurance(d / "e", "?!", {}, ";", horloge).filename(), "-2026-12-14.csv");
}

TEST(InventaireAssurance, SystemFailureIsTheSystemsText) {
    DossierTemporaire d;
    // A regular file stands where a folder is needed, so creating the path fails whatever the
    // user's rights, even for root.
    d.ecrire("fichier", "");
    EXPECT_EQ(message_de([&] { exporter_inventaire_assurance(d / "fichier/exports", "x", {}, ";", horloge); }),
              "Not a directory");
}

// Read back by a CSV reader nobody here wrote, with each separator: the
// cells come back as sent, formula-like ones as text behind a quote.
TEST(InventaireAssurance, PythonsCsvReaderReadsTheCellsBack) {
    DossierTemporaire d;
    const std::vector<std::vector<std::string>> lignes = {
        {"Objet", "Prix unitaire", "Notes"},
        {"Télé \"salon\"", "1,5", "deux\nlignes"},
        {"=WEBSERVICE(\"http://x\")", "-12,50", "@moi"},
    };
    for (const char* sep : {";", ","}) {
        const auto chemin = exporter_inventaire_assurance(d / sep, "inventaire", lignes, sep, horloge);
        // newline='' leaves line breaks inside cells to the csv module, and utf-8-sig strips the
        // byte order mark that would otherwise stick to the first label.
        const std::string script =
            "import csv,json,sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
            "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n";
        const auto programme = d.ecrire("lire.py", script);
        // The separator is put in single quotes because a bare ; would end the shell command.
        const auto sortie = tarvik::test::lancer(tarvik::test::programme_python() + " " +
                                                 tarvik::test::guillemets(programme.string()) + " " +
                                                 tarvik::test::guillemets(chemin.string()) + " '" + sep + "'");
        ASSERT_EQ(sortie.code, 0) << sep;
        const auto lu = nlohmann::json::parse(sortie.texte);
        EXPECT_EQ(lu[1], nlohmann::json({"Télé \"salon\"", "1,5", "deux\nlignes"})) << sep;
        EXPECT_EQ(lu[2], nlohmann::json({"'=WEBSERVICE(\"http://x\")", "-12,50", "'@moi"})) << sep;
    }
}

// Opened by a spreadsheet: a formula-leading cell of ours stays text, while
// the same cell written raw is evaluated (so the check can fail).
TEST(InventaireAssurance, SpreadsheetKeepsFormulaCellsAsText) {
    const char* soffice = "/usr/bin/soffice";
    ASSERT_TRUE(std::filesystem::exists(soffice)) << "LibreOffice missing: run scripts/installer";
    DossierTemporaire d;
    const auto ecrit =
        exporter_inventaire_assurance(d / "exports", "inventaire", {{"Objet", "Prix"}, {"=2+2", "-12,50"}}, ";", horloge);
    const auto brut = d.ecrire("brut.csv", "\xEF\xBB\xBFObjet;Prix\n=2+2;-12,50\n");
    // The private profile keeps the run apart from the user's own settings and from an office
    // already open. Input is split on ; (59) and output on , (44).
    const auto sortie = tarvik::test::lancer(
        std::string(soffice) + " -env:UserInstallation=file://" + (d / "profil").string() +
        " --headless --infilter=CSV:59,34,76,1 --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir " +
        tarvik::test::guillemets((d / "lu").string()) + " " + tarvik::test::guillemets(ecrit.string()) + " " +
        tarvik::test::guillemets(brut.string()) + " >/dev/null 2>&1");
    ASSERT_EQ(sortie.code, 0);
    // Text cells come back quoted, numbers bare.
    EXPECT_EQ(contenu(d / "lu" / ecrit.filename()), "\"Objet\",\"Prix\"\n\"'=2+2\",\"-12,50\"\n");
    // The raw =2+2 was evaluated to 4. The price is text in both files, so the formula cell is the
    // only difference.
    EXPECT_EQ(contenu(d / "lu/brut.csv"), "\"Objet\",\"Prix\"\n4,\"-12,50\"\n");
}

}  // namespace
}  // namespace tarvik::objets
